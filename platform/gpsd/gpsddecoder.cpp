// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsddecoder.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtMath>

#include <gps.h>

#include <limits>

namespace {

// gpsd's u-blox style gnssid values.
constexpr int GnssIdGps = 0;
constexpr int GnssIdGlonass = 6;

QGeoSatelliteInfo::SatelliteSystem systemOf(const satellite_t &satellite)
{
    // libgps leaves svid 0 when gpsd sent no gnssid (gpsd before 3.18, and
    // some binary drivers still): then gpsd's PRN numbering tells.
    if (satellite.svid == 0) {
        if (satellite.PRN >= 1 && satellite.PRN <= 32)
            return QGeoSatelliteInfo::GPS;
        if (satellite.PRN >= 65 && satellite.PRN <= 96)
            return QGeoSatelliteInfo::GLONASS;
        return QGeoSatelliteInfo::Undefined;
    }
    switch (satellite.gnssid) {
    case GnssIdGps:
        return QGeoSatelliteInfo::GPS;
    case GnssIdGlonass:
        return QGeoSatelliteInfo::GLONASS;
    default:
        return QGeoSatelliteInfo::Undefined;
    }
}

QGeoSatelliteInfo satelliteInfo(const satellite_t &satellite)
{
    QGeoSatelliteInfo info;
    info.setSatelliteIdentifier(satellite.PRN);
    info.setSatelliteSystem(systemOf(satellite));
    // gpsd reports 0 (or nothing) for a satellite it sees but does not track.
    // A value beyond int would make qRound() undefined: that is no strength.
    const double ss = satellite.ss;
    const bool tracked = qIsFinite(ss) && ss > 0 && ss < double(std::numeric_limits<int>::max());
    info.setSignalStrength(tracked ? qRound(ss) : -1);
    if (qIsFinite(satellite.elevation))
        info.setAttribute(QGeoSatelliteInfo::Elevation, satellite.elevation);
    if (qIsFinite(satellite.azimuth))
        info.setAttribute(QGeoSatelliteInfo::Azimuth, satellite.azimuth);
    return info;
}

QGeoCoordinate coordinate(const gps_fix_t &fix)
{
    if (fix.mode < MODE_2D || !qIsFinite(fix.latitude) || !qIsFinite(fix.longitude))
        return QGeoCoordinate();
    if (fix.mode >= MODE_3D) {
        const double altitude = qIsFinite(fix.altMSL) ? fix.altMSL : fix.altHAE;
        if (qIsFinite(altitude))
            return QGeoCoordinate(fix.latitude, fix.longitude, altitude);
    }
    return QGeoCoordinate(fix.latitude, fix.longitude);
}

QGeoPositionInfo positionInfo(const gps_fix_t &fix, gps_mask_t set)
{
    QDateTime timestamp;
    if (set & TIME_SET) {
        timestamp = QDateTime::fromMSecsSinceEpoch(
            qint64(fix.time.tv_sec) * 1000 + fix.time.tv_nsec / 1000000, Qt::UTC);
    }
    const QGeoCoordinate where = coordinate(fix);
    // Without a fix the old speed and accuracies mean nothing either.
    if (!where.isValid())
        return QGeoPositionInfo(where, timestamp);
    // Until a receiver knows the date its fixes come without a time; they are
    // as new as their report.
    if (!timestamp.isValid())
        timestamp = QDateTime::currentDateTimeUtc();
    QGeoPositionInfo info(where, timestamp);
    const auto setIfNumber = [&info](QGeoPositionInfo::Attribute attribute, double value) {
        if (qIsFinite(value))
            info.setAttribute(attribute, value);
    };
    setIfNumber(QGeoPositionInfo::GroundSpeed, fix.speed);
    setIfNumber(QGeoPositionInfo::Direction, fix.track);
    setIfNumber(QGeoPositionInfo::HorizontalAccuracy, fix.eph);
    if (where.type() == QGeoCoordinate::Coordinate3D)
        setIfNumber(QGeoPositionInfo::VerticalAccuracy, fix.epv);
    return info;
}

// libgps 3.22 loops for ever on an object with another class tag inside it,
// such as {"x":1,"devices":[{"class":"TPV"}]} or {"class":"TPV","x":[{"class":
// "DEVICE"}]}. gpsd nests none in the two reports we use: hand libgps those
// two alone, and only without a second tag.
bool isPlainReport(const QByteArray &line)
{
    static const QByteArray tag = QByteArrayLiteral("\"class\":");
    if (!line.startsWith(QByteArrayLiteral("{\"class\":\"SKY\""))
        && !line.startsWith(QByteArrayLiteral("{\"class\":\"TPV\"")))
        return false;
    return line.indexOf(tag, 1 + tag.size()) < 0;
}

// Since 3.25 gpsd follows each full SKY with SKY objects that carry only
// DOPs. libgps reads those as an empty sky; only the object tells them apart.
bool listsSatellites(const QByteArray &sky)
{
    return QJsonDocument::fromJson(sky).object().contains(QLatin1String("satellites"));
}

} // namespace

GpsdDecoder::GpsdDecoder()
    : m_data(std::make_unique<gps_data_t>())
{
}

GpsdDecoder::~GpsdDecoder() = default;

GpsdDecoder::Reports GpsdDecoder::decode(const QByteArray &line)
{
    // libgps takes what it can from a cut line; we want whole objects only.
    if (!line.startsWith('{') || !line.endsWith('}'))
        return Nothing;
    if (line.startsWith(QByteArrayLiteral("{\"class\":\"DEVICE")))
        return decodeDevices(line);
    if (!isPlainReport(line))
        return Nothing;
    // gps_unpack() wants a writable, NUL-terminated buffer.
    QByteArray buffer = line;
    m_data->set = 0;
    m_data->dev.path[0] = '\0';
    if (gps_unpack(buffer.data(), m_data.get()) != 0)
        return Nothing;

    Reports reports;
    if ((m_data->set & SATELLITE_SET) && listsSatellites(line)) {
        m_inView.clear();
        m_inUse.clear();
        const int count = qBound(0, m_data->satellites_visible, MAXCHANNELS);
        for (int i = 0; i < count; ++i) {
            const satellite_t &satellite = m_data->skyview[i];
            const QGeoSatelliteInfo info = satelliteInfo(satellite);
            m_inView.append(info);
            if (satellite.used)
                m_inUse.append(info);
        }
        reports |= Sky;
    }
    // Every TPV carries a status, also one of mode 0 that sets no MODE_SET.
    if (m_data->set & (MODE_SET | STATUS_SET)) {
        m_position = positionInfo(m_data->fix, m_data->set);
        reports |= Position;
    }
    if (reports) {
        const char *path = m_data->dev.path;
        m_device = QString::fromUtf8(path, int(qstrnlen(path, sizeof m_data->dev.path)));
    }
    return reports;
}

GpsdDecoder::Reports GpsdDecoder::decodeDevices(const QByteArray &line)
{
    // libgps would loop on the DEVICE objects nested in DEVICES; these two
    // are rare and small.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString kind = object.value(QLatin1String("class")).toString();
    if (kind == QLatin1String("DEVICES")) {
        const QJsonValue list = object.value(QLatin1String("devices"));
        if (!list.isArray())
            return Nothing;
        m_devices.clear();
        for (const QJsonValue &device : list.toArray())
            m_devices.append(device.toObject().value(QLatin1String("path")).toString());
        return Devices;
    }
    // gpsd announces a device it closed with "activated":0, one it opened
    // with the time it did so.
    const QJsonValue activated = object.value(QLatin1String("activated"));
    const QString path = object.value(QLatin1String("path")).toString();
    if (kind != QLatin1String("DEVICE") || path.isEmpty() || !activated.isDouble()
        || activated.toDouble() != 0)
        return Nothing;
    m_device = path;
    return DeviceGone;
}
