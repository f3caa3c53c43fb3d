#pragma once

#include <QByteArray>
#include <QGeoPositionInfo>
#include <QGeoSatelliteInfo>
#include <QList>

#include <memory>

struct gps_data_t;

// Turns gpsd's JSON reports into Qt Positioning values. The parsing itself is
// libgps's gps_unpack(); this class only maps its result.
class GpsdDecoder
{
public:
    enum Report {
        Nothing = 0x0, // not a report we use, or not parseable
        Sky = 0x1,
        Position = 0x2,
    };
    Q_DECLARE_FLAGS(Reports, Report)

    GpsdDecoder();
    ~GpsdDecoder();

    // One line of gpsd's output, without its line end.
    Reports decode(const QByteArray &line);

    // Of the last SKY report.
    QList<QGeoSatelliteInfo> satellitesInView() const { return m_inView; }
    QList<QGeoSatelliteInfo> satellitesInUse() const { return m_inUse; }
    // Of the last TPV report; without a fix its coordinate is invalid.
    QGeoPositionInfo position() const { return m_position; }

private:
    std::unique_ptr<gps_data_t> m_data;
    QList<QGeoSatelliteInfo> m_inView;
    QList<QGeoSatelliteInfo> m_inUse;
    QGeoPositionInfo m_position;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GpsdDecoder::Reports)
