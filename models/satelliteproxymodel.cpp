// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "satelliteproxymodel.h"

#include "satellitemodel.h"

#include <QPointer>

namespace {
// Turns null by itself when the object is deleted, so instance() then builds a new one.
QPointer<SatelliteProxyModel> s_instance;
}

SatelliteProxyModel::SatelliteProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(SatelliteModel::StrengthRole);
    setSourceModel(SatelliteModel::instance());
    // Column 0 is the only one a list model has; dynamic sorting, on by default, keeps later
    // changes in order.
    sort(0, Qt::DescendingOrder);
}

SatelliteProxyModel::~SatelliteProxyModel() = default;

SatelliteProxyModel *SatelliteProxyModel::instance()
{
    if (!s_instance)
        s_instance = new SatelliteProxyModel();
    return s_instance;
}
