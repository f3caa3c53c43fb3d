// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QGeoPositionInfo>
#include <QGeoSatelliteInfo>
#include <QList>
#include <QStringList>

#include <memory>

namespace simdjson::dom {
class parser;
}

// Turns gpsd's JSON reports into Qt Positioning values: one read of each line,
// in any key order and spacing, with no limit on the satellites of a sky.
class GpsdDecoder
{
public:
    enum Report {
        Nothing = 0x0, // not a report we use, or not JSON
        Sky = 0x1,
        Position = 0x2,
        Devices = 0x4, // the devices gpsd has now
        DeviceGone = 0x8, // gpsd let go of device()
        Version = 0x10, // gpsd's greeting, also its answer to ?VERSION
        Watch = 0x20, // gpsd took the watch
        Error = 0x40, // gpsd refused a request, and said why in message()
    };
    Q_DECLARE_FLAGS(Reports, Report)

    // gpsd numbers satellites from 1 to 1000; anything else is no satellite.
    static constexpr int MaxIdentifier = 1000;
    // Objects and arrays inside each other, the line's own object counted: a
    // line nested deeper is no report.
    static constexpr int MaxDepth = 1024;

    GpsdDecoder();
    ~GpsdDecoder();

    // One line of gpsd's output, without its line end.
    Reports decode(const QByteArray &line);

    // Of the last SKY report that listed satellites: one entry a satellite,
    // however many of its signals gpsd listed.
    QList<QGeoSatelliteInfo> satellitesInView() const { return m_inView; }
    QList<QGeoSatelliteInfo> satellitesInUse() const { return m_inUse; }
    // Of the last TPV report; without a fix its coordinate is invalid.
    QGeoPositionInfo position() const { return m_position; }
    // Whose the last report was; empty when gpsd named no device.
    QString device() const { return m_device; }
    // Of the last DEVICES report.
    QStringList devices() const { return m_devices; }
    // Of the last ERROR report.
    QString message() const { return m_message; }

private:
    // Kept from line to line, with the buffers it grew.
    std::unique_ptr<simdjson::dom::parser> m_parser;
    QList<QGeoSatelliteInfo> m_inView;
    QList<QGeoSatelliteInfo> m_inUse;
    QGeoPositionInfo m_position;
    QString m_device;
    QStringList m_devices;
    QString m_message;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GpsdDecoder::Reports)
