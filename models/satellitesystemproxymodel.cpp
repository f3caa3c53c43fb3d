// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "satellitesystemproxymodel.h"

#include "satellitemodel.h"

SatelliteSystemProxyModel::SatelliteSystemProxyModel(int systemId, QObject *parent)
    : QSortFilterProxyModel(parent)
    , systemId(systemId)
{
    setSourceModel(SatelliteModel::instance());
    invalidateFilter();
}

SatelliteSystemProxyModel::~SatelliteSystemProxyModel() = default;

bool SatelliteSystemProxyModel::filterAcceptsRow(int source_row,
                                                 const QModelIndex &source_parent) const
{
    const QModelIndex index = sourceModel()->index(source_row, 0, source_parent);
    // A missing or non-numeric value counts as "no known system" (0).
    return sourceModel()->data(index, SatelliteModel::TypeIdRole).toInt() == systemId;
}
