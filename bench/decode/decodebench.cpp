// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kiv-bench-decode: what GpsdDecoder::decode() costs for one line of gpsd
// 3.27's output, a SKY of 12, 40, 140 and 230 satellites and a TPV, and what
// each JSON parser Debian ships costs for the same line: the parse, the same
// members read into the same fields, and the same Qt values handed on (the
// decoder, on simdjson, also merges the signals of a satellite).
//
//   build/bench/decode/kiv-bench-decode                 wall time per line
//   valgrind --tool=callgrind build/bench/decode/kiv-bench-decode -callgrind
//                                                       instructions per line
#include "gpsddecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <rapidjson/document.h>
#include <simdjson.h>

#include <string_view>
#include <vector>

namespace {

// One signal per satellite, with every field gpsd 3.27 writes for a u-blox
// receiver (ublox-f9p-rtcm.json), the SKY's own fields before the list.
QByteArray skyLine(int count)
{
    // uSat is count / 2 because the loop marks each even i as used: 12 satellites give 6. An odd
    // count would give one used satellite more than uSat says, so keep the counts in decode_data()
    // even.
    QByteArray line = R"({"class":"SKY","device":"/dev/ttyACM0","time":"2034-11-01T17:19:45.000Z",)"
                      R"("gdop":1.24,"hdop":0.49,"pdop":1.08,"tdop":0.62,"xdop":0.32,"ydop":0.38,)"
                      R"("vdop":0.96,"nSat":)"
        + QByteArray::number(count) + R"(,"uSat":)" + QByteArray::number(count / 2)
        + R"(,"satellites":[)";
    for (int i = 0; i < count; ++i) {
        // The test for i % 7 == 6 comes first, so it wins over odd and even: i = 6 and i = 13 both
        // get 2, while i = 1 gets 6 and i = 0 gets 0.
        const int gnssId = i % 7 == 6 ? 2 : i % 2 ? 6 : 0;
        // A comma goes before each element but the first, since JSON allows none after the last.
        if (i)
            line += ',';
        // The multipliers spread the values while the remainders keep them in range: azimuth 0 to
        // 359, elevation 5 to 84, strength 15 to 49. For i = 8 the azimuth is 376 % 360, written
        // as 16.0. The 'f', 1 format keeps that decimal, so the parsers meet fractions here and
        // plain integers in PRN and gnssid.
        line += "{\"PRN\":" + QByteArray::number(i + 1)
            + ",\"gnssid\":" + QByteArray::number(gnssId) + ",\"svid\":" + QByteArray::number(i + 1)
            + ",\"az\":" + QByteArray::number((i * 47) % 360, 'f', 1)
            + ",\"el\":" + QByteArray::number(5 + (i * 13) % 80, 'f', 1)
            + ",\"prRes\":-8.2,\"qual\":7,\"ss\":" + QByteArray::number(15 + (i * 37) % 35, 'f', 1)
            + ",\"used\":" + (i % 2 ? "false" : "true") + ",\"health\":1}";
    }
    return line + "]}";
}

// Of these members the candidates keep class, device, time and the six numbers that Line::number()
// knows. The rest still have to be parsed and looked up in vain, which is part of the cost
// measured.
const QByteArray Tpv
    = R"({"class":"TPV","device":"/dev/ttyACM0","status":2,"mode":3,"time":"2034-11-01T17:19:45.000Z",)"
      R"("leapseconds":18,"ept":0.005,"lat":44.068811300,"lon":-121.314090100,"altHAE":1109.8760,)"
      R"("altMSL":1131.2260,"alt":1131.2260,"epx":1.200,"epy":1.425,"epv":0.517,"track":0.0000,)"
      R"("magtrack":14.4184,"magvar":14.4,"speed":0.009,"climb":-0.085,"eps":2.85,"epc":1.04,)"
      R"("ecefx":-2386055.7000,"ecefy":-3922199.0200,"ecefz":4414360.3100,"ecefvx":0.01,)"
      R"("ecefvy":0.02,"ecefvz":-0.01,"ecefpAcc":0.6200,"ecefvAcc":0.0300,"geoidSep":-22.155,)"
      R"("eph":0.347,"sep":5.133})";

// What every candidate reads from a line: the decoder's own fields.
struct Entry
{
    // NaN stands for a member that was absent or not a number, so a real 0 stays distinct from no
    // value.
    double prn = qQNaN();
    double gnssId = qQNaN();
    double ss = qQNaN();
    double elevation = qQNaN();
    double azimuth = qQNaN();
    bool used = false;
};

// One struct serves both kinds of line: a SKY fills entries and leaves the numbers NaN, a TPV does
// the reverse. The readers fill it without looking at kind, so the order of the members does not
// matter; only handOn() decides by kind.
struct Line
{
    QString kind;
    QString device;
    QString time;
    std::vector<Entry> entries;
    double mode = qQNaN();
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altMsl = qQNaN();
    double speed = qQNaN();
    double eph = qQNaN();

    // The number a key names, or null for one not read.
    double *number(std::string_view key)
    {
        // The table is rebuilt on each call because it points into this very object; the pointer
        // returned is good only as long as the Line is. Every reader goes through the same linear
        // search, so its cost weighs on them alike.
        const std::pair<std::string_view, double *> numbers[] = {
            { "mode", &mode },     { "lat", &latitude }, { "lon", &longitude },
            { "altMSL", &altMsl }, { "speed", &speed },  { "eph", &eph },
        };
        for (const auto &[name, value] : numbers) {
            // Whole keys are compared, so "alt" and "altHAE" in the TPV do not land in altMsl.
            if (key == name)
                return value;
        }
        // Null sends the reader on to its tests for the text members and the satellite list; a key
        // that matches none of those either is dropped.
        return nullptr;
    }
};

// Line::number() for one satellite. "used" is missing from the table because it is a bool, so each
// reader handles it after a null from here.
double *entryNumber(Entry &entry, std::string_view key)
{
    const std::pair<std::string_view, double *> numbers[] = {
        { "PRN", &entry.prn },      { "gnssid", &entry.gnssId }, { "ss", &entry.ss },
        { "el", &entry.elevation }, { "az", &entry.azimuth },
    };
    for (const auto &[name, value] : numbers) {
        if (key == name)
            return value;
    }
    return nullptr;
}

// The same Qt values out of every candidate's fields.
int handOn(const Line &line, QList<QGeoSatelliteInfo> *inView, QGeoPositionInfo *position)
{
    if (line.kind == QLatin1String("SKY")) {
        // measure() passes the same list on every pass; without this it would grow with each one
        // and the later passes would cost more.
        inView->clear();
        for (const Entry &entry : line.entries) {
            QGeoSatelliteInfo info;
            info.setSatelliteIdentifier(int(entry.prn));
            info.setSignalStrength(qRound(entry.ss));
            info.setAttribute(QGeoSatelliteInfo::Elevation, entry.elevation);
            info.setAttribute(QGeoSatelliteInfo::Azimuth, entry.azimuth);
            // Only 6 sets a system; entries with 0 or 2 keep the default of QGeoSatelliteInfo.
            if (entry.gnssId == 6)
                info.setSatelliteSystem(QGeoSatelliteInfo::GLONASS);
            inView->append(info);
        }
        // The count doubles as the success value, so a SKY without satellites returns 0 and fails
        // the check in measure(), as does a line of another kind.
        return inView->size();
    }
    if (line.kind == QLatin1String("TPV")) {
        *position = QGeoPositionInfo(QGeoCoordinate(line.latitude, line.longitude, line.altMsl),
                                     QDateTime::fromString(line.time, Qt::ISODateWithMs));
        position->setAttribute(QGeoPositionInfo::GroundSpeed, line.speed);
        position->setAttribute(QGeoPositionInfo::HorizontalAccuracy, line.eph);
        return 1;
    }
    return 0;
}

// Each candidate reads the members of the line in its order, once.
bool readQt(const QByteArray &text, Line *line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // QJsonObject iterates sorted by key rather than in the order of the text. The result is the
    // same, as no member depends on one read before it.
    for (auto member = object.begin(); member != object.end(); ++member) {
        // Qt's keys are UTF-16 while the lookup compares UTF-8, so each key is converted. The copy
        // must stay in a named variable, since the string_view below points into it.
        const QByteArray key = member.key().toUtf8();
        const QJsonValue value = member.value();
        if (double *number = line->number(std::string_view(key.constData(), size_t(key.size())))) {
            *number = value.isDouble() ? value.toDouble() : qQNaN();
        } else if (key == "class") {
            line->kind = value.toString();
        } else if (key == "device") {
            line->device = value.toString();
        } else if (key == "time") {
            line->time = value.toString();
        } else if (key == "satellites") {
            // toArray() and toObject() return empty values for any other type. A list that is no
            // array therefore adds nothing, and an element that is no object still adds an Entry
            // full of NaN, as in the other two readers.
            const QJsonArray satellites = value.toArray();
            line->entries.reserve(size_t(satellites.size()));
            for (const QJsonValue &element : satellites) {
                const QJsonObject satellite = element.toObject();
                Entry entry;
                for (auto field = satellite.begin(); field != satellite.end(); ++field) {
                    const QByteArray name = field.key().toUtf8();
                    if (double *number = entryNumber(
                            entry, std::string_view(name.constData(), size_t(name.size()))))
                        *number = field.value().isDouble() ? field.value().toDouble() : qQNaN();
                    else if (name == "used")
                        entry.used = field.value().toBool();
                }
                line->entries.push_back(entry);
            }
        }
    }
    return true;
}

QString rapidString(const rapidjson::Value &value)
{
    // The explicit length spares a scan for the terminator and keeps text with an embedded null
    // whole.
    return value.IsString() ? QString::fromUtf8(value.GetString(), int(value.GetStringLength()))
                            : QString();
}

bool readRapid(const QByteArray &text, Line *line)
{
    rapidjson::Document document;
    // Validation makes RapidJSON check the UTF-8, as simdjson does for every document, so the two
    // do comparable work. The iterative parser keeps nesting off the call stack.
    constexpr unsigned Flags
        = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    if (document.Parse<Flags>(text.constData(), size_t(text.size())).HasParseError()
        || !document.IsObject())
        return false;
    const auto keyOf = [](const rapidjson::Value &name) {
        return std::string_view(name.GetString(), name.GetStringLength());
    };
    const auto numberOf = [](const rapidjson::Value &value) {
        // IsNumber() holds for integers too and GetDouble() converts them, so a PRN written as 1
        // arrives as 1.0.
        return value.IsNumber() ? value.GetDouble() : qQNaN();
    };
    for (const auto &member : document.GetObject()) {
        const std::string_view key = keyOf(member.name);
        if (double *number = line->number(key)) {
            *number = numberOf(member.value);
        } else if (key == "class") {
            line->kind = rapidString(member.value);
        } else if (key == "device") {
            line->device = rapidString(member.value);
        } else if (key == "time") {
            line->time = rapidString(member.value);
        } else if (key == "satellites" && member.value.IsArray()) {
            line->entries.reserve(member.value.Size());
            for (const auto &element : member.value.GetArray()) {
                Entry entry;
                if (element.IsObject()) {
                    for (const auto &field : element.GetObject()) {
                        const std::string_view name = keyOf(field.name);
                        if (double *number = entryNumber(entry, name))
                            *number = numberOf(field.value);
                        else if (name == "used")
                            entry.used = field.value.IsTrue();
                    }
                }
                line->entries.push_back(entry);
            }
        }
    }
    return true;
}

QString simdString(simdjson::dom::element value)
{
    std::string_view text;
    // get() returns an error code, so true means the value is no string. The text lies in the
    // parser's memory and fromUtf8() copies it, which lets the Line outlive the next parse.
    return value.get_string().get(text) ? QString()
                                        : QString::fromUtf8(text.data(), int(text.size()));
}

// The caller owns the parser, because the parsed document lives in its buffers and the next parse
// overwrites it.
bool readSimd(simdjson::dom::parser &parser, const QByteArray &text, Line *line)
{
    simdjson::dom::object object;
    // An error in parse() is carried through the chain, so this one test covers both malformed
    // text and a top-level value that is no object.
    if (parser.parse(text.constData(), size_t(text.size())).get_object().get(object))
        return false;
    const auto numberOf = [](simdjson::dom::element value) {
        double number = qQNaN();
        return value.get_double().get(number) ? qQNaN() : number;
    };
    for (const simdjson::dom::key_value_pair member : object) {
        if (double *number = line->number(member.key)) {
            *number = numberOf(member.value);
        } else if (member.key == "class") {
            line->kind = simdString(member.value);
        } else if (member.key == "device") {
            line->device = simdString(member.value);
        } else if (member.key == "time") {
            line->time = simdString(member.value);
        } else if (member.key == "satellites" && member.value.is_array()) {
            const simdjson::dom::array satellites = member.value.get_array();
            line->entries.reserve(satellites.size());
            for (const simdjson::dom::element element : satellites) {
                Entry entry;
                simdjson::dom::object satellite;
                // The code is zero on success, hence the negation; an element that is no object
                // skips the loop and is still appended.
                if (!element.get_object().get(satellite)) {
                    for (const simdjson::dom::key_value_pair field : satellite) {
                        if (double *number = entryNumber(entry, field.key))
                            *number = numberOf(field.value);
                        else if (field.key == "used")
                            entry.used = field.value.is_bool() && bool(field.value.get_bool());
                    }
                }
                line->entries.push_back(entry);
            }
        }
    }
    return true;
}

} // namespace

// The four benchmarks run over the same rows. decode() times the plug-in's decoder directly, while
// the other three hand a reader to measure(), which adds handOn() to reach Qt values as well.
class DecodeBench : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        // Only decode() fetches the "report" column; measure() needs just "line".
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("report");
        for (int count : { 12, 40, 140, 230 })
            QTest::newRow(qPrintable(QStringLiteral("sky %1").arg(count)))
                << skyLine(count) << int(GpsdDecoder::Sky);
        QTest::newRow("tpv") << Tpv << int(GpsdDecoder::Position);
    }

    // The plug-in's decoder as it is.
    void decode()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, report);
        GpsdDecoder decoder;
        // One decode before the timing, so that a line taken for the wrong kind fails the row
        // instead of being timed.
        QCOMPARE(int(decoder.decode(line)), report);
        QBENCHMARK
        {
            decoder.decode(line);
        }
    }

    // Qt Test finds a test's rows by the _data suffix, so each benchmark needs a function of its
    // own name to share them.
    void qtJson_data() { decode_data(); }
    void qtJson()
    {
        measure([](const QByteArray &text, Line *line) { return readQt(text, line); });
    }

    void rapidJson_data() { decode_data(); }
    void rapidJson()
    {
        measure([](const QByteArray &text, Line *line) { return readRapid(text, line); });
    }

    // One parser for every line, as a decoder would keep it.
    void simdJson_data() { decode_data(); }
    void simdJson()
    {
        // Qt Test calls this function once per row, so the parser serves one row. The check in
        // measure() has already grown its buffers when the timing starts.
        simdjson::dom::parser parser;
        measure(
            [&parser](const QByteArray &text, Line *line) { return readSimd(parser, text, line); });
    }

private:
    // A template rather than std::function, so that no indirect call is added to the time of each
    // reader.
    template<class Read> void measure(Read read)
    {
        QFETCH(QByteArray, line);
        QList<QGeoSatelliteInfo> inView;
        QGeoPositionInfo position;
        // The Line is new on every pass, so allocating its entries and strings counts; inView and
        // position are reused. A failed read gives -1, which the check below tells from success
        // just as it does 0.
        const auto once = [&] {
            Line fields;
            return read(line, &fields) ? handOn(fields, &inView, &position) : -1;
        };
        QVERIFY(once() > 0);
        QBENCHMARK
        {
            once();
        }
    }
};

// A main with a QCoreApplication only, so the benchmark runs without a display.
QTEST_GUILESS_MAIN(DecodeBench)
#include "decodebench.moc"
