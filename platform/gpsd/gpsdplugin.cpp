// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdplugin.h"

#include "gpsdpositionsource.h"
#include "gpsdsatellitesource.h"

// Hands out sources that share a session per server: a request for a source reads the environment
// anew, and session() looks for a live session under host, port and device before making one.
QGeoPositionInfoSource *GpsdPlugin::positionInfoSource(QObject *parent)
{
    return new GpsdPositionSource(session(), parent);
}

QGeoSatelliteInfoSource *GpsdPlugin::satelliteInfoSource(QObject *parent)
{
    return new GpsdSatelliteSource(session(), parent);
}

QGeoAreaMonitorSource *GpsdPlugin::areaMonitor(QObject *)
{
    return nullptr;
}

std::shared_ptr<GpsdSession> GpsdPlugin::session()
{
    const GpsdServer server = GpsdServer::fromEnvironment();
    const QString key
        = QStringLiteral("%1 %2 %3").arg(server.host).arg(server.port).arg(server.device);
    std::shared_ptr<GpsdSession> session = m_sessions.value(key).lock();
    if (session)
        return session;
    // Keys of ended sessions stay behind until a miss like this one sweeps them out; erase()
    // returns the next iterator, which keeps the loop valid.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->expired() ? m_sessions.erase(it) : std::next(it);
    session = std::make_shared<GpsdSession>(server);
    m_sessions.insert(key, session);
    return session;
}
