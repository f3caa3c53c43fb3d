// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "satellitemodel.h"

#include <QGeoPositionInfo>
#include <QGeoSatelliteInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>

// What gpsd's JSON says a client should show, worked out apart from the plug-in,
// in the forms the plug-in's sources and SatelliteModel deliver it.
namespace SkyOracle {

inline QJsonArray satellitesOf(const QJsonObject &sky)
{
    return sky.value(QLatin1String("satellites")).toArray();
}

// Without gnssid, gpsd's PRN numbering: GPS 1-32, GLONASS 65-96.
inline int systemOf(const QJsonObject &satellite)
{
    if (!satellite.contains(QLatin1String("gnssid"))) {
        const int prn = satellite.value(QLatin1String("PRN")).toInt();
        return prn >= 1 && prn <= 32 ? 1 : prn >= 65 && prn <= 96 ? 2 : 0;
    }
    const int gnssid = satellite.value(QLatin1String("gnssid")).toInt();
    return gnssid == 0 ? 1 : gnssid == 6 ? 2 : 0;
}

inline int strengthOf(const QJsonObject &satellite)
{
    const double ss = satellite.value(QLatin1String("ss")).toDouble(0);
    return ss > 0 ? int(std::lround(ss)) : -1;
}

// One satellite of a SKY: a multi-band receiver lists it once a signal.
struct Satellite
{
    int prn, system, strength;
    bool used;
};

// The satellites of a SKY in the order of their first signals: the signals of
// one system and PRN merged, as strong as the strongest, used if any is.
inline QVector<Satellite> mergedSatellites(const QJsonObject &sky)
{
    QVector<Satellite> satellites;
    QHash<QString, int> byKey;
    for (const QJsonValue &value : satellitesOf(sky)) {
        const QJsonObject signal = value.toObject();
        const int prn = signal.value(QLatin1String("PRN")).toInt();
        if (prn < 1 || prn > 1000)
            continue;
        const QString key = signal.value(QLatin1String("gnssid")).toVariant().toString()
            + QLatin1Char('/') + QString::number(prn);
        const bool used = signal.value(QLatin1String("used")).toBool();
        const auto known = byKey.constFind(key);
        if (known == byKey.constEnd()) {
            byKey.insert(key, satellites.size());
            satellites.append({ prn, systemOf(signal), strengthOf(signal), used });
            continue;
        }
        Satellite &satellite = satellites[*known];
        satellite.strength = qMax(satellite.strength, strengthOf(signal));
        satellite.used = satellite.used || used;
    }
    return satellites;
}

// A source's report: the satellites in gpsd's order, then the used ones.
inline QString sourceSky(const QList<QGeoSatelliteInfo> &inView,
                         const QList<QGeoSatelliteInfo> &inUse)
{
    QStringList parts;
    for (const QGeoSatelliteInfo &info : inView)
        parts << QStringLiteral("%1/%2/%3")
                     .arg(info.satelliteIdentifier())
                     .arg(int(info.satelliteSystem()))
                     .arg(info.signalStrength());
    parts << QStringLiteral("|");
    for (const QGeoSatelliteInfo &info : inUse)
        parts << QString::number(info.satelliteIdentifier());
    return parts.join(QLatin1Char(' '));
}

inline QString sourceSky(const QJsonObject &sky)
{
    QStringList parts;
    QStringList used;
    for (const Satellite &satellite : mergedSatellites(sky)) {
        parts << QStringLiteral("%1/%2/%3")
                     .arg(satellite.prn)
                     .arg(satellite.system)
                     .arg(satellite.strength);
        if (satellite.used)
            used << QString::number(satellite.prn);
    }
    return (parts << QStringLiteral("|") << used).join(QLatin1Char(' '));
}

// A row of the model.
struct Row
{
    int id, system, strength;
    bool inUse;
    bool operator<(const Row &other) const
    {
        return std::tie(id, system, strength, inUse)
            < std::tie(other.id, other.system, other.strength, other.inUse);
    }
};

inline QString describe(QVector<Row> rows)
{
    std::sort(rows.begin(), rows.end());
    QStringList parts;
    for (const Row &row : rows)
        parts << QStringLiteral("%1/%2/%3%4")
                     .arg(row.id)
                     .arg(row.system)
                     .arg(row.strength)
                     .arg(row.inUse ? QStringLiteral("*") : QString());
    return parts.join(QLatin1Char(' '));
}

inline QString modelSky(const QJsonObject &sky)
{
    QVector<Row> rows;
    for (const Satellite &satellite : mergedSatellites(sky))
        rows.append({ satellite.prn, satellite.system, satellite.strength, satellite.used });
    return describe(rows);
}

inline QString modelSky(const SatelliteModel &model)
{
    QVector<Row> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.append({ index.data(SatelliteModel::SatelliteIdRole).toInt(),
                      index.data(SatelliteModel::TypeIdRole).toInt(),
                      index.data(SatelliteModel::StrengthRole).toInt(),
                      index.data(SatelliteModel::InUseRole).toBool() });
    }
    return describe(rows);
}

// A fix as "latitude, longitude[, altitude]", or an empty text without one.
inline QString fixOf(double latitude, double longitude, double altitude)
{
    if (std::isnan(latitude) || std::isnan(longitude))
        return QString();
    QString fix = QStringLiteral("%1, %2").arg(latitude, 0, 'f', 7).arg(longitude, 0, 'f', 7);
    if (!std::isnan(altitude))
        fix += QStringLiteral(", %1").arg(altitude, 0, 'f', 3);
    return fix;
}

// A 2D fix has no altitude; a 3D one that above mean sea level, if gpsd has it.
inline QString fixOf(const QJsonObject &tpv)
{
    const int mode = tpv.value(QLatin1String("mode")).toInt();
    const QJsonValue lat = tpv.value(QLatin1String("lat"));
    const QJsonValue lon = tpv.value(QLatin1String("lon"));
    if (mode < 2 || !lat.isDouble() || !lon.isDouble())
        return QString();
    const double altitude = mode < 3
        ? qQNaN()
        : tpv.value(QLatin1String("altMSL"))
              .toDouble(tpv.value(QLatin1String("altHAE")).toDouble(qQNaN()));
    return fixOf(lat.toDouble(), lon.toDouble(), altitude);
}

inline QString fixOf(const QGeoPositionInfo &info)
{
    const QGeoCoordinate where = info.coordinate();
    return where.isValid() ? fixOf(where.latitude(), where.longitude(), where.altitude())
                           : QString();
}

inline QString fixOf(const SatelliteModel &model)
{
    return fixOf(model.latitude(), model.longitude(), model.altitude());
}

} // namespace SkyOracle
