// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdsession.h"

#include <QGeoPositionInfoSourceFactory>
#include <QHash>
#include <QObject>

#include <memory>

// Qt Positioning's entry to gpsd: satellite and position sources on the
// server that GPSD_SERVER names. Sources on the same server share one session,
// and so one watch: each line is read once, and both follow the same receiver.
class GpsdPlugin : public QObject, public QGeoPositionInfoSourceFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.position.sourcefactory/5.0" FILE "gpsd.json")
    Q_INTERFACES(QGeoPositionInfoSourceFactory)

public:
    QGeoPositionInfoSource *positionInfoSource(QObject *parent) override;
    QGeoSatelliteInfoSource *satelliteInfoSource(QObject *parent) override;
    QGeoAreaMonitorSource *areaMonitor(QObject *parent) override;

private:
    std::shared_ptr<GpsdSession> session();

    // Held by their sources; a session ends with the last of them.
    QHash<QString, std::weak_ptr<GpsdSession>> m_sessions;
};
