// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsddecoder.h"

#include <QDateTime>
#include <QtMath>

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// gpsd's u-blox style gnssid values.
constexpr int GnssIdGps = 0;
constexpr int GnssIdGlonass = 6;
constexpr int NoGnssId = -1;

// gpsd's fix modes.
constexpr int Mode2D = 2;
constexpr int Mode3D = 3;

// One entry of a SKY's list: a satellite, or one signal of it.
struct Signal
{
    double prn = qQNaN();
    double gnssId = qQNaN();
    double ss = qQNaN();
    double elevation = qQNaN();
    double azimuth = qQNaN();
    bool used = false;
};

using JsonValue = simdjson::dom::element;

// Each takes a value of its type and leaves the field as it was for another.
void readNumber(JsonValue value, double *field)
{
    double number = 0;
    if (value.get_double().get(number) == simdjson::SUCCESS)
        *field = number;
}

void readString(JsonValue value, QString *field)
{
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS)
        *field = QString::fromUtf8(text.data(), int(text.size()));
}

// Of everything the plug-in reads, what one line holds, whatever its class:
// the class may come last. A value of another type than its field's leaves
// the field as it was; of a key given twice, the last that has it counts.
struct Fields
{
    QString reportClass; // gpsd's "class": which report the line is
    QString device;
    bool listsSatellites = false;
    std::vector<Signal> entries;
    double mode = qQNaN();
    QString time;
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altMsl = qQNaN();
    double altHae = qQNaN();
    double speed = qQNaN();
    double track = qQNaN();
    double eph = qQNaN();
    double epv = qQNaN();
    bool listsDevices = false;
    QStringList devices;
    QString path;
    double activated = qQNaN(); // a number only when gpsd closed the device
    QString message;

    void read(std::string_view key, JsonValue value);
};

Signal signalOf(JsonValue entry)
{
    Signal signal;
    simdjson::dom::object members;
    if (entry.get_object().get(members) != simdjson::SUCCESS)
        return signal;
    for (const simdjson::dom::key_value_pair member : members) {
        if (member.key == "PRN")
            readNumber(member.value, &signal.prn);
        else if (member.key == "gnssid")
            readNumber(member.value, &signal.gnssId);
        else if (member.key == "ss")
            readNumber(member.value, &signal.ss);
        else if (member.key == "el")
            readNumber(member.value, &signal.elevation);
        else if (member.key == "az")
            readNumber(member.value, &signal.azimuth);
        else if (bool used = false;
                 member.key == "used" && member.value.get_bool().get(used) == simdjson::SUCCESS)
            signal.used = used;
    }
    return signal;
}

QString pathOf(JsonValue device)
{
    QString path;
    simdjson::dom::object members;
    if (device.get_object().get(members) == simdjson::SUCCESS) {
        for (const simdjson::dom::key_value_pair member : members) {
            if (member.key == "path")
                readString(member.value, &path);
        }
    }
    return path;
}

void Fields::read(std::string_view key, JsonValue value)
{
    const std::pair<std::string_view, double *> numbers[] = {
        { "mode", &mode },           { "lat", &latitude },  { "lon", &longitude },
        { "altMSL", &altMsl },       { "altHAE", &altHae }, { "speed", &speed },
        { "track", &track },         { "eph", &eph },       { "epv", &epv },
        { "activated", &activated },
    };
    for (const auto &[name, field] : numbers) {
        if (key == name) {
            readNumber(value, field);
            return;
        }
    }
    if (key == "class") {
        readString(value, &reportClass);
    } else if (key == "device") {
        readString(value, &device);
    } else if (key == "satellites") {
        simdjson::dom::array list;
        if (value.get_array().get(list) == simdjson::SUCCESS) {
            listsSatellites = true;
            entries.clear();
            entries.reserve(list.size());
            for (const JsonValue entry : list)
                entries.push_back(signalOf(entry));
        }
    } else if (key == "time") {
        readString(value, &time);
    } else if (key == "devices") {
        simdjson::dom::array list;
        if (value.get_array().get(list) == simdjson::SUCCESS) {
            listsDevices = true;
            devices.clear();
            for (const JsonValue device : list)
                devices.append(pathOf(device));
        }
    } else if (key == "path") {
        readString(value, &path);
    } else if (key == "message") {
        readString(value, &message);
    }
}

bool isWhole(double value, double low, double high)
{
    return value >= low && value <= high && std::floor(value) == value;
}

// gpsd's identifier, or 0 for none it could send.
int identifierOf(const Signal &signal)
{
    return isWhole(signal.prn, 1, GpsdDecoder::MaxIdentifier) ? int(signal.prn) : 0;
}

int gnssIdOf(const Signal &signal)
{
    return isWhole(signal.gnssId, 0, 255) ? int(signal.gnssId) : NoGnssId;
}

QGeoSatelliteInfo::SatelliteSystem systemOf(int gnssId, int prn)
{
    switch (gnssId) {
    case NoGnssId:
        // gpsd before 3.18, and some binary drivers still, send no gnssid:
        // then gpsd's PRN numbering tells.
        if (prn >= 1 && prn <= 32)
            return QGeoSatelliteInfo::GPS;
        if (prn >= 65 && prn <= 96)
            return QGeoSatelliteInfo::GLONASS;
        return QGeoSatelliteInfo::Undefined;
    case GnssIdGps:
        return QGeoSatelliteInfo::GPS;
    case GnssIdGlonass:
        return QGeoSatelliteInfo::GLONASS;
    default:
        return QGeoSatelliteInfo::Undefined;
    }
}

// gpsd reports 0 (or nothing) for a signal it sees but does not track. A
// value beyond int would make qRound() undefined: that is no strength either.
int strengthOf(double ss)
{
    const bool tracked = qIsFinite(ss) && ss > 0 && ss < double(std::numeric_limits<int>::max());
    return tracked ? qRound(ss) : -1;
}

// The satellites of a SKY's list. A multi-band receiver lists a satellite
// once a signal: its signals (same system and PRN) make one satellite, as
// strong as its strongest signal, used when any of them is, at the angles of
// the first signal that has them, in the place of its first signal.
struct Satellite
{
    int first; // the entry of its first signal
    int prn;
    int gnssId;
    int strength;
    double elevation;
    double azimuth;
    bool used;

    void add(const Signal &signal)
    {
        strength = qMax(strength, strengthOf(signal.ss));
        used = used || signal.used;
        if (!qIsFinite(elevation))
            elevation = signal.elevation;
        if (!qIsFinite(azimuth))
            azimuth = signal.azimuth;
    }
};

std::vector<Satellite> satellitesOf(const std::vector<Signal> &entries)
{
    // Sorted by satellite, and within one by their place in the list.
    std::vector<std::pair<qint64, int>> order;
    order.reserve(entries.size());
    for (int i = 0; i < int(entries.size()); ++i) {
        const int prn = identifierOf(entries[size_t(i)]);
        if (prn > 0)
            order.emplace_back((qint64(gnssIdOf(entries[size_t(i)]) + 1) << 32) | prn, i);
    }
    std::sort(order.begin(), order.end());
    std::vector<Satellite> satellites;
    satellites.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Signal &signal = entries[size_t(order[i].second)];
        if (i > 0 && order[i].first == order[i - 1].first) {
            satellites.back().add(signal);
            continue;
        }
        satellites.push_back({ order[i].second, identifierOf(signal), gnssIdOf(signal), -1, qQNaN(),
                               qQNaN(), false });
        satellites.back().add(signal);
    }
    std::sort(satellites.begin(), satellites.end(),
              [](const Satellite &a, const Satellite &b) { return a.first < b.first; });
    return satellites;
}

QGeoSatelliteInfo satelliteInfo(const Satellite &satellite)
{
    QGeoSatelliteInfo info;
    info.setSatelliteIdentifier(satellite.prn);
    info.setSatelliteSystem(systemOf(satellite.gnssId, satellite.prn));
    info.setSignalStrength(satellite.strength);
    if (qIsFinite(satellite.elevation))
        info.setAttribute(QGeoSatelliteInfo::Elevation, satellite.elevation);
    if (qIsFinite(satellite.azimuth))
        info.setAttribute(QGeoSatelliteInfo::Azimuth, satellite.azimuth);
    return info;
}

int modeOf(const Fields &tpv)
{
    return isWhole(tpv.mode, 0, Mode3D) ? int(tpv.mode) : 0;
}

QGeoCoordinate coordinate(const Fields &tpv)
{
    const int mode = modeOf(tpv);
    if (mode < Mode2D || !qIsFinite(tpv.latitude) || !qIsFinite(tpv.longitude))
        return QGeoCoordinate();
    if (mode >= Mode3D) {
        const double altitude = qIsFinite(tpv.altMsl) ? tpv.altMsl : tpv.altHae;
        if (qIsFinite(altitude))
            return QGeoCoordinate(tpv.latitude, tpv.longitude, altitude);
    }
    return QGeoCoordinate(tpv.latitude, tpv.longitude);
}

QGeoPositionInfo positionInfo(const Fields &tpv)
{
    QDateTime timestamp;
    if (!tpv.time.isEmpty()) {
        timestamp = QDateTime::fromString(tpv.time, Qt::ISODateWithMs);
        if (timestamp.isValid())
            timestamp = timestamp.toUTC();
    }
    const QGeoCoordinate where = coordinate(tpv);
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
    setIfNumber(QGeoPositionInfo::GroundSpeed, tpv.speed);
    setIfNumber(QGeoPositionInfo::Direction, tpv.track);
    setIfNumber(QGeoPositionInfo::HorizontalAccuracy, tpv.eph);
    if (where.type() == QGeoCoordinate::Coordinate3D)
        setIfNumber(QGeoPositionInfo::VerticalAccuracy, tpv.epv);
    return info;
}

} // namespace

static_assert(GpsdDecoder::MaxDepth == simdjson::DEFAULT_MAX_DEPTH);

GpsdDecoder::GpsdDecoder()
    : m_parser(std::make_unique<simdjson::dom::parser>())
{
}

GpsdDecoder::~GpsdDecoder() = default;

GpsdDecoder::Reports GpsdDecoder::decode(const QByteArray &line)
{
    // Nothing is taken from a line that is not one whole JSON object, in any
    // class: a cut line, bad bytes, a line of another protocol. simdjson
    // checks all of it, whatever is read of it.
    simdjson::dom::object members;
    if (m_parser->parse(line.constData(), size_t(line.size())).get_object().get(members)
        != simdjson::SUCCESS)
        return Nothing;
    Fields fields;
    for (const simdjson::dom::key_value_pair member : members)
        fields.read(member.key, member.value);

    const QString &reportClass = fields.reportClass;
    if (reportClass == QLatin1String("SKY")) {
        // Since 3.25 gpsd follows each full SKY with SKY objects that carry
        // only DOPs: they say nothing about the satellites.
        if (!fields.listsSatellites)
            return Nothing;
        const std::vector<Satellite> satellites = satellitesOf(fields.entries);
        m_inView.clear();
        m_inUse.clear();
        m_inView.reserve(int(satellites.size()));
        for (const Satellite &satellite : satellites) {
            m_inView.append(satelliteInfo(satellite));
            if (satellite.used)
                m_inUse.append(m_inView.last());
        }
        m_device = fields.device;
        return Sky;
    }
    if (reportClass == QLatin1String("TPV")) {
        m_position = positionInfo(fields);
        m_device = fields.device;
        return Position;
    }
    if (reportClass == QLatin1String("DEVICES")) {
        if (!fields.listsDevices)
            return Nothing;
        m_devices = fields.devices;
        return Devices;
    }
    if (reportClass == QLatin1String("DEVICE")) {
        // gpsd announces a device it closed with "activated":0, one it opened
        // with the time it did so.
        if (fields.path.isEmpty() || fields.activated != 0)
            return Nothing;
        m_device = fields.path;
        return DeviceGone;
    }
    if (reportClass == QLatin1String("VERSION"))
        return Version;
    if (reportClass == QLatin1String("WATCH"))
        return Watch;
    if (reportClass == QLatin1String("ERROR")) {
        m_message = fields.message;
        return Error;
    }
    return Nothing;
}
