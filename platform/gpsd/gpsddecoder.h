// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QGeoPositionInfo>
#include <QGeoSatelliteInfo>
#include <QList>
#include <QStringList>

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
        Devices = 0x4, // the devices gpsd has now
        DeviceGone = 0x8, // gpsd let go of device()
    };
    Q_DECLARE_FLAGS(Reports, Report)

    GpsdDecoder();
    ~GpsdDecoder();

    // One line of gpsd's output, without its line end.
    Reports decode(const QByteArray &line);

    // Of the last SKY report that listed satellites.
    QList<QGeoSatelliteInfo> satellitesInView() const { return m_inView; }
    QList<QGeoSatelliteInfo> satellitesInUse() const { return m_inUse; }
    // Of the last TPV report; without a fix its coordinate is invalid.
    QGeoPositionInfo position() const { return m_position; }
    // Whose the last report was; empty when gpsd named no device.
    QString device() const { return m_device; }
    // Of the last DEVICES report.
    QStringList devices() const { return m_devices; }

private:
    Reports decodeDevices(const QByteArray &line);

    std::unique_ptr<gps_data_t> m_data;
    QList<QGeoSatelliteInfo> m_inView;
    QList<QGeoSatelliteInfo> m_inUse;
    QGeoPositionInfo m_position;
    QString m_device;
    QStringList m_devices;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GpsdDecoder::Reports)
