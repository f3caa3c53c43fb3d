// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchreports.h"

#include "scriptedpositioning.h"

// Computes satellite reports from the index and the sample number alone, so equal arguments give
// equal reports. The in-use list is then picked from a finished in-view list by position.
QList<QGeoSatelliteInfo> benchSatellitesInView(int count, int sample)
{
    QList<QGeoSatelliteInfo> infos;
    infos.reserve(count);
    // Highest identifier first: receivers do not report in the model's order.
    for (int i = count - 1; i >= 0; --i) {
        QGeoSatelliteInfo::SatelliteSystem system
            = i % 2 ? QGeoSatelliteInfo::GLONASS : QGeoSatelliteInfo::GPS;
        if (i % 7 == 6)
            system = QGeoSatelliteInfo::Undefined;
        // For i = 3 and sample = 2: strength 133 % 56 = 21, elevation 44, azimuth 147.
        const int strength = (i * 37 + sample * 11) % 56;
        const double elevation = 5 + (i * 13) % 80;
        const double azimuth = (i * 47 + sample * 3) % 360;
        infos.append(scriptedSatellite(i + 1, strength, system, elevation, azimuth));
    }
    return infos;
}

QList<QGeoSatelliteInfo> benchSatellitesInUse(const QList<QGeoSatelliteInfo> &inView)
{
    QList<QGeoSatelliteInfo> infos;
    // Identifiers 4, 3, 2, 1 give 4 and 2.
    for (int i = 0; i < inView.size(); i += 2)
        infos.append(inView.at(i));
    return infos;
}
