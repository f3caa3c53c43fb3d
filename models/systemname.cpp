// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "systemname.h"

#include <QGeoSatelliteInfo>
#include <QObject>

// Maps a satellite system id to its display name; ids other than GPS and GLONASS share one
// translated fallback.
QString systemName(int systemId)
{
    switch (systemId) {
    case QGeoSatelliteInfo::GPS:
        return QStringLiteral("GPS");
    case QGeoSatelliteInfo::GLONASS:
        return QStringLiteral("GLONASS");
    default:
        return QObject::tr("Other");
    }
}
