#include "gpsddecoder.h"

#include <QDateTime>
#include <QtMath>

#include <gps.h>

namespace {

// gpsd's u-blox style gnssid values.
constexpr int GnssIdGps = 0;
constexpr int GnssIdGlonass = 6;

QGeoSatelliteInfo satelliteInfo(const satellite_t &satellite)
{
    QGeoSatelliteInfo info;
    info.setSatelliteIdentifier(satellite.PRN);
    switch (satellite.gnssid) {
    case GnssIdGps:
        info.setSatelliteSystem(QGeoSatelliteInfo::GPS);
        break;
    case GnssIdGlonass:
        info.setSatelliteSystem(QGeoSatelliteInfo::GLONASS);
        break;
    default:
        info.setSatelliteSystem(QGeoSatelliteInfo::Undefined);
        break;
    }
    // gpsd reports 0 (or nothing) for a satellite it sees but does not track.
    const double ss = satellite.ss;
    info.setSignalStrength(qIsFinite(ss) && ss > 0 ? qRound(ss) : -1);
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
    QGeoPositionInfo info(where, timestamp);
    // Without a fix the old speed and accuracies mean nothing either.
    if (!where.isValid())
        return info;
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
    // gps_unpack() wants a writable, NUL-terminated buffer.
    QByteArray buffer = line;
    m_data->set = 0;
    if (gps_unpack(buffer.data(), m_data.get()) != 0)
        return Nothing;

    Reports reports;
    if (m_data->set & SATELLITE_SET) {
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
    return reports;
}
