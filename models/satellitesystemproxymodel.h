// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSortFilterProxyModel>

// The satellites of one satellite system, in the satellite model's order.
class SatelliteSystemProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SatelliteSystemProxyModel(int systemId, QObject *parent = nullptr);
    ~SatelliteSystemProxyModel() override;

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;

private:
    int systemId;
};
