// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSortFilterProxyModel>

// All satellites of the satellite model, strongest signal first.
class SatelliteProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SatelliteProxyModel(QObject *parent = nullptr);
    ~SatelliteProxyModel() override;

    static SatelliteProxyModel *instance();
};
