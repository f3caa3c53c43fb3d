// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qmltypes.h"

#include "positioningsystemmodel.h"
#include "repaintarea.h"
#include "satellitemodel.h"
#include "satelliteproxymodel.h"
#include "stablerowsmodel.h"

#include <QtQml>

namespace {

QObject *satelliteModelProvider(QQmlEngine *, QJSEngine *)
{
    return SatelliteModel::instance();
}

QObject *satelliteProxyModelProvider(QQmlEngine *, QJSEngine *)
{
    return SatelliteProxyModel::instance();
}

QObject *positioningSystemModelProvider(QQmlEngine *, QJSEngine *)
{
    return PositioningSystemModel::instance();
}

} // namespace

void registerSatelliteTypes()
{
    qmlRegisterSingletonType<SatelliteModel>("Satellite", 1, 0, "SatelliteModel",
                                             satelliteModelProvider);
    qmlRegisterSingletonType<SatelliteProxyModel>("Satellite", 1, 0, "SatelliteProxyModel",
                                                  satelliteProxyModelProvider);
    qmlRegisterSingletonType<PositioningSystemModel>("Satellite", 1, 0, "PositioningSystemModel",
                                                     positioningSystemModelProvider);
    // Lets the per-satellite views keep their delegates across reports.
    qmlRegisterType<StableRowsModel>("Satellite", 1, 0, "StableRowsModel");
    // One repaint over the radar's satellites instead of hundreds of small ones.
    qmlRegisterType<RepaintArea>("Satellite", 1, 0, "RepaintArea");
}
