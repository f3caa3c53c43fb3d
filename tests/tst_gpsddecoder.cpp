// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdconnection.h"
#include "gpsddecoder.h"
#include "gpsdlinereader.h"
#include "gpsdserver.h"

#include <QtTest>

using Satellites = QList<QGeoSatelliteInfo>;

// Lines as gpsd 3.22 writes them (most taken from replays of real receiver logs).
static const QByteArray SkyMixed
    = R"({"class":"SKY","device":"/dev/pts/1","nSat":4,"uSat":2,"satellites":[)"
      R"({"PRN":8,"el":88.0,"az":68.0,"ss":0.0,"used":false,"gnssid":0,"svid":8},)"
      R"({"PRN":27,"el":19.0,"az":40.0,"ss":23.4,"used":true,"gnssid":0,"svid":27},)"
      R"({"PRN":88,"el":24.0,"az":68.0,"ss":22.5,"used":true,"gnssid":6,"svid":24},)"
      R"({"PRN":133,"el":30.0,"az":190.0,"ss":40.0,"used":false,"gnssid":1,"svid":133}]})";

namespace {

// Wraps the entries in a SKY just as they are given. Nothing is checked here, so a test can pass
// an entry with a broken or missing PRN and see what the decoder makes of it; with no entries the
// array is empty.
QByteArray skyOf(const QList<QByteArray> &entries)
{
    return R"({"class":"SKY","device":"/dev/ttyACM0","satellites":[)" + entries.join(',') + "]}";
}

// A SKY of count satellites with the PRNs from 1, all used.
QByteArray skyOfCount(int count)
{
    QList<QByteArray> entries;
    // PRN alone tells these satellites apart, as gnssid is 0 and svid is 1 throughout. The decoder
    // merges entries of one system and PRN, so the count survives only because the PRN differs
    // from entry to entry.
    for (int prn = 1; prn <= count; ++prn)
        entries << "{\"PRN\":" + QByteArray::number(prn)
                + R"(,"el":45.0,"az":90.0,"ss":30.0,"used":true,"gnssid":0,"svid":1})";
    return skyOf(entries);
}

// The decoder's last sky: "PRN/system/strength", "@elevation,azimuth" where
// it has them, in the decoder's order; then "|" and the PRNs in use.
QString skyText(const GpsdDecoder &decoder)
{
    // Putting the whole sky in one string lets a single comparison cover number, order, system,
    // strength, angles and use, and a failure prints both skies in full.
    QStringList parts;
    for (const QGeoSatelliteInfo &info : decoder.satellitesInView()) {
        QString part = QStringLiteral("%1/%2/%3")
                           .arg(info.satelliteIdentifier())
                           .arg(int(info.satelliteSystem()))
                           .arg(info.signalStrength());
        // Elevation stands for both angles here, which relies on the decoder setting the two
        // together or not at all. The default number format writes 30.0 as 30, so the expected
        // texts carry no trailing zeros.
        if (info.hasAttribute(QGeoSatelliteInfo::Elevation))
            part += QStringLiteral("@%1,%2")
                        .arg(info.attribute(QGeoSatelliteInfo::Elevation))
                        .arg(info.attribute(QGeoSatelliteInfo::Azimuth));
        parts << part;
    }
    // The bar is a part of its own, so it is there even when nothing follows: a sky with one
    // unused satellite reads "13/1/-1@7,300 |", and a decoder that has seen no SKY gives just "|".
    parts << QStringLiteral("|");
    for (const QGeoSatelliteInfo &info : decoder.satellitesInUse())
        parts << QString::number(info.satelliteIdentifier());
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row. Tests of the decoder build a new one per
// row, so rows cannot affect each other; where old state matters, the test first decodes a known
// line and then checks whether it was replaced or kept.
class TestGpsdDecoder : public QObject
{
    Q_OBJECT

private slots:
    // The lists run in parallel: entry i of ids, systems, strengths and angles describes satellite
    // i in the decoder's order. Systems are the numbers of QGeoSatelliteInfo::SatelliteSystem: 0
    // undefined, 1 GPS, 2 GLONASS. A new row needs these four lists equally long, since the test
    // indexes them together.
    void sky_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<int>>("systems");
        QTest::addColumn<QList<int>>("strengths");
        QTest::addColumn<QList<bool>>("angles"); // elevation and azimuth given
        QTest::addColumn<QList<int>>("inUse");

        // SBAS (gnssid 1) is neither GPS nor GLONASS; ss 0.0 means not tracked;
        // 22.5 rounds away from zero.
        QTest::newRow("gps, glonass, sbas")
            << SkyMixed << QList<int> { 8, 27, 88, 133 } << QList<int> { 1, 1, 2, 0 }
            << QList<int> { -1, 23, 23, 40 } << QList<bool> { true, true, true, true }
            << QList<int> { 27, 88 };
        // PRN 66 has no ss at all and gets -1, the same as for ss 0.0. PRN 5 has an elevation of
        // 12.0 but no azimuth, and one angle without the other counts as none.
        QTest::newRow("empty snr and no angles")
            << QByteArray(
                   R"({"class":"SKY","satellites":[{"PRN":66,"used":false,"gnssid":6,"svid":2},)"
                   R"({"PRN":5,"el":12.0,"ss":31.0,"used":true,"gnssid":0,"svid":5}]})")
            << QList<int> { 66, 5 } << QList<int> { 2, 1 } << QList<int> { -1, 31 }
            << QList<bool> { false, false } << QList<int> { 5 };
        // An empty array is still a report: it says that no satellite is in view and must clear
        // the earlier sky. A SKY without the array is another matter, see notReports.
        QTest::newRow("no satellites")
            << QByteArray(R"({"class":"SKY","satellites":[]})") << QList<int>() << QList<int>()
            << QList<int>() << QList<bool>() << QList<int>();
        // Without gnssid (older gpsd, some binary drivers) gpsd's PRN ranges tell:
        // GPS 1-32, SBAS 33-64, GLONASS 65-96; the edges of each.
        QByteArray noGnssId = R"({"class":"SKY","satellites":[)";
        const QList<int> prns { 1, 32, 33, 64, 65, 96, 97, 120, 193, 301 };
        // With no gnssid in any entry the system must come from the number: 32 is still GPS (1),
        // 33 is SBAS and so undefined (0), 65 is GLONASS (2), and from 97 up it is undefined
        // again.
        for (int prn : prns)
            noGnssId += "{\"PRN\":" + QByteArray::number(prn) + R"(,"ss":30.0,"used":false},)";
        // The loop leaves a comma after the last entry. It has to go, as a trailing comma makes
        // the line invalid JSON and the decoder would then report nothing.
        noGnssId.chop(1);
        noGnssId += "]}";
        QTest::newRow("no gnssid")
            << noGnssId << prns << QList<int> { 1, 1, 0, 0, 2, 2, 0, 0, 0, 0 }
            << QList<int> { 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 }
            << QList<bool> { false, false, false, false, false, false, false, false, false, false }
            << QList<int>();
        // A multi-band receiver lists a satellite once a signal: still one satellite.
        QTest::newRow("one satellite, three signals") << QByteArray(
            R"({"class":"SKY","nSat":3,"uSat":2,"satellites":[)"
            R"({"PRN":5,"gnssid":0,"svid":5,"sigid":0,"az":70.0,"el":30.0,"ss":41.0,"used":true},)"
            R"({"PRN":5,"gnssid":0,"svid":5,"sigid":3,"az":70.0,"el":30.0,"ss":35.0,"used":false},)"
            R"({"PRN":5,"gnssid":0,"svid":5,"sigid":4,"az":70.0,"el":30.0,"ss":38.0,"used":true}]})")
                                                      << QList<int> { 5 } << QList<int> { 1 }
                                                      << QList<int> { 41 } << QList<bool> { true }
                                                      << QList<int> { 5 };
    }

    // Decodes the row's line on top of SkyMixed, so satellites left over from the earlier sky
    // would show up as a wrong count or a wrong number.
    void sky()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, systems);
        QFETCH(QList<int>, strengths);
        QFETCH(QList<bool>, angles);
        QFETCH(QList<int>, inUse);

        GpsdDecoder decoder;
        // A SKY replaces the previous one entirely.
        decoder.decode(SkyMixed);
        // The expected value is wrapped in Reports because decode returns that type and QCOMPARE
        // wants the same type on both sides.
        QCOMPARE(decoder.decode(line), GpsdDecoder::Reports(GpsdDecoder::Sky));
        const Satellites inView = decoder.satellitesInView();
        // QCOMPARE leaves the function when it fails, so the sizes must be compared before the
        // loop; otherwise a longer sky would index past the end of the expected lists.
        QCOMPARE(inView.size(), ids.size());
        for (int i = 0; i < inView.size(); ++i) {
            const QGeoSatelliteInfo &info = inView.at(i);
            QCOMPARE(info.satelliteIdentifier(), ids.at(i));
            QCOMPARE(int(info.satelliteSystem()), systems.at(i));
            QCOMPARE(info.signalStrength(), strengths.at(i));
            QCOMPARE(info.hasAttribute(QGeoSatelliteInfo::Azimuth), angles.at(i));
            // Here it is enough that the elevation is a real number; skyAngles checks the values
            // themselves.
            if (angles.at(i))
                QVERIFY(qIsFinite(info.attribute(QGeoSatelliteInfo::Elevation)));
        }
        QList<int> usedIds;
        for (const QGeoSatelliteInfo &info : decoder.satellitesInUse())
            usedIds.append(info.satelliteIdentifier());
        // A comparison of lists, so the satellites in use must also come in the expected order, 27
        // before 88 in the first row.
        QCOMPARE(usedIds, inUse);
    }

    void skyAngles()
    {
        GpsdDecoder decoder;
        decoder.decode(SkyMixed);
        // Index 2 is PRN 88. Its elevation of 24.0 and azimuth of 68.0 differ, so swapped angles
        // would be noticed.
        const QGeoSatelliteInfo glonass = decoder.satellitesInView().at(2);
        QCOMPARE(glonass.attribute(QGeoSatelliteInfo::Elevation), 24.0);
        QCOMPARE(glonass.attribute(QGeoSatelliteInfo::Azimuth), 68.0);
    }

    // Each row gives the entries of one SKY and the text skyText must make of it. Entries with the
    // same system and PRN are signals of one satellite and must come out as one.
    void signalsOfOneSatellite_data()
    {
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::addColumn<QString>("sky");

        using Entries = QList<QByteArray>;
        // These four describe the same satellite and differ in sigid, ss and used. The strongest,
        // l5 with 46.0, is deliberately not the one in use, so strength and use have to be
        // gathered from different entries.
        const QByteArray l1
            = R"({"PRN":5,"gnssid":0,"svid":5,"el":30.0,"az":70.0,"ss":41.0,"used":true})";
        const QByteArray l2
            = R"({"PRN":5,"gnssid":0,"svid":5,"sigid":3,"el":30.0,"az":70.0,"ss":35.0,"used":true})";
        const QByteArray l5
            = R"({"PRN":5,"gnssid":0,"svid":5,"sigid":4,"el":30.0,"az":70.0,"ss":46.0,"used":false})";
        const QByteArray l2Untracked
            = R"({"PRN":5,"gnssid":0,"svid":5,"sigid":3,"el":30.0,"az":70.0,"ss":0.0,"used":false})";
        QTest::newRow("one band") << Entries { l1 } << "5/1/41@30,70 | 5";
        // Both signals are in use, yet PRN 5 stands once after the bar. The strength is the larger
        // of 41 and 35.
        QTest::newRow("two bands") << Entries { l1, l2 } << "5/1/41@30,70 | 5";
        // The strongest signal gives the strength, whether used or not.
        QTest::newRow("three bands") << Entries { l2, l5, l1 } << "5/1/46@30,70 | 5";
        // Not tracked on one band: as strong as the other, and used.
        QTest::newRow("tracked on one band") << Entries { l1, l2Untracked } << "5/1/41@30,70 | 5";
        // Strength and use come from different signals: 46 from l5, which is not used, and the use
        // from l2 with its 35. The untracked entry between them must change neither.
        QTest::newRow("used on one band only")
            << Entries { l5, l2Untracked, l2 } << "5/1/46@30,70 | 5";
        // With ss 0.0 on both signals the strength stays -1. The second entry has no angles and
        // must not wipe out those of the first. Nothing is in use, so the text ends at the bar.
        QTest::newRow("tracked on none") << Entries {
            R"({"PRN":13,"gnssid":0,"svid":13,"el":7.0,"az":300.0,"ss":0.0,"used":false})",
            R"({"PRN":13,"gnssid":0,"svid":13,"sigid":4,"ss":0.0,"used":false})"
        } << "13/1/-1@7,300 |";
        // The angles of whichever signal carries them.
        QTest::newRow("angles on the second signal") << Entries {
            R"({"PRN":70,"gnssid":6,"svid":6,"ss":20.0,"used":false})",
            R"({"PRN":70,"gnssid":6,"svid":6,"sigid":2,"el":12.0,"az":222.0,"ss":25.0,"used":false})"
        } << "70/2/25@12,222 |";
        // Each satellite in the place of its first signal.
        QTest::newRow("interleaved")
            << Entries { R"({"PRN":7,"gnssid":0,"svid":7,"ss":30.0,"used":false})",
                         R"({"PRN":301,"gnssid":2,"svid":1,"ss":33.0,"used":true})",
                         R"({"PRN":7,"gnssid":0,"svid":7,"sigid":3,"ss":31.0,"used":true})",
                         R"({"PRN":301,"gnssid":2,"svid":1,"sigid":5,"ss":32.0,"used":false})" }
            << "7/1/31 301/0/33 | 7 301";
        // A satellite is its system and PRN.
        QTest::newRow("one PRN in two systems")
            << Entries { R"({"PRN":120,"gnssid":1,"svid":120,"ss":30.0,"used":false})",
                         R"({"PRN":120,"gnssid":5,"svid":1,"ss":35.0,"used":true})" }
            << "120/0/30 120/0/35 | 120";
        // Both entries lack a gnssid, and 67 lies in the GLONASS range, so they get the same
        // system and still merge: 28 is the larger strength, and the use comes from the second
        // entry.
        QTest::newRow("without gnssid") << Entries { R"({"PRN":67,"ss":22.0,"used":false})",
                                                     R"({"PRN":67,"ss":28.0,"used":true})" }
                                        << "67/2/28 | 67";
    }

    void signalsOfOneSatellite()
    {
        QFETCH(QList<QByteArray>, entries);
        QFETCH(QString, sky);
        GpsdDecoder decoder;
        QCOMPARE(decoder.decode(skyOf(entries)), GpsdDecoder::Reports(GpsdDecoder::Sky));
        QCOMPARE(skyText(decoder), sky);
    }

    // Whole numbers from 1 to 1000 are kept as identifiers. The column holds JSON text that goes
    // into the line unchanged, which is how a row can also give a string, null or a number no int
    // can hold.
    void identifiers_data()
    {
        QTest::addColumn<QByteArray>("prn");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("1000") << QByteArray("1000") << true;
        // The first number past the limit; the row before it shows that 1000 itself is still
        // accepted.
        QTest::newRow("1001") << QByteArray("1001") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("negative") << QByteArray("-3") << false;
        QTest::newRow("int max") << QByteArray("2147483647") << false;
        // Too big for an int but not for 64 bits, so the line remains good JSON. The entry must be
        // dropped, and not turned into some other number by a narrowing conversion.
        QTest::newRow("beyond int") << QByteArray("99999999999") << false;
        // Too small for a double to hold. Unlike 1e400 in notJson, it does not spoil the line: the
        // SKY is still reported, and only this entry is dropped.
        QTest::newRow("below double") << QByteArray("1e-400") << false;
        QTest::newRow("fraction") << QByteArray("5.5") << false;
        // Written like a floating-point number, but its value is the whole number 5, so it is
        // kept. What counts is the value and not the way it is written, while 5.5 above has no
        // whole value and goes.
        QTest::newRow("with exponent") << QByteArray("5e0") << true;
        // The quotes are part of the JSON, so this is a string and not a number, and it is not
        // converted.
        QTest::newRow("text") << QByteArray(R"("5")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }

    void identifiers()
    {
        QFETCH(QByteArray, prn);
        QFETCH(bool, kept);
        GpsdDecoder decoder;
        // The entry under test stands before a good one, PRN 7, and one with no PRN at all. Since
        // 7 is expected in each row, a bad entry must cost only itself and neither the line nor
        // its neighbours.
        const QByteArray line = skyOf({ R"({"PRN":)" + prn + R"(,"ss":30.0,"used":true})",
                                        R"({"PRN":7,"ss":30.0,"used":true,"gnssid":0,"svid":7})",
                                        R"({"ss":31.0,"used":true})" });
        QCOMPARE(decoder.decode(line), GpsdDecoder::Reports(GpsdDecoder::Sky));
        QList<int> ids;
        for (const QGeoSatelliteInfo &info : decoder.satellitesInView())
            ids << info.satelliteIdentifier();
        QList<int> expected { 7 };
        if (kept)
            expected.prepend(int(prn.toDouble()));
        QCOMPARE(ids, expected);
        // All the entries say used, so as many satellites must be in use as are in view; a dropped
        // one must not linger in the second list.
        QCOMPARE(decoder.satellitesInUse().size(), expected.size());
    }

    void protocol_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("message");
        QTest::newRow("version") << QByteArray(
            R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})")
                                 << int(GpsdDecoder::Version) << QString();
        QTest::newRow("watch") << QByteArray(
            R"({"class":"WATCH","enable":true,"json":true,"nmea":false,"raw":0,"scaled":false,"timing":false,"split24":false,"pps":false})")
                               << int(GpsdDecoder::Watch) << QString();
        QTest::newRow("error") << QByteArray(
            R"({"class":"ERROR","message":"No such device as /dev/ttyNOPE"})")
                               << int(GpsdDecoder::Error)
                               << QStringLiteral("No such device as /dev/ttyNOPE");
        // In the raw string \n is a backslash and an n, a JSON escape; in the expected text it is
        // a real line feed, so the decoder has to unescape. The class comes last, which means the
        // message cannot be skipped just because the class is not known yet.
        QTest::newRow("error, escapes, class last")
            << QByteArray(R"({"message":"Unrecognized request '?FOO;\n'","class":"ERROR"})")
            << int(GpsdDecoder::Error) << QStringLiteral("Unrecognized request '?FOO;\n'");
        // An ERROR is reported even if it does not say what went wrong; the message is then empty.
        QTest::newRow("error without message")
            << QByteArray(R"({"class":"ERROR"})") << int(GpsdDecoder::Error) << QString();
        // The class decides, not the members: a satellites array alone does not make a SKY.
        QTest::newRow("unknown class") << QByteArray(R"({"class":"XXX","satellites":[]})")
                                       << int(GpsdDecoder::Nothing) << QString();
    }

    void protocol()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, report);
        QFETCH(QString, message);
        GpsdDecoder decoder;
        // The table holds the report as an int, so the result is converted to match.
        QCOMPARE(int(decoder.decode(line)), report);
        QCOMPARE(decoder.message(), message);
    }

    // gpsd's own order and spacing are a habit, not a promise.
    void anyOrderAndSpacing_data()
    {
        // Both columns say the same thing: canonical in gpsd's usual writing, line in some other
        // writing that is equally good JSON. The test asks that a decoder ends up in the same
        // state from either.
        QTest::addColumn<QByteArray>("canonical");
        QTest::addColumn<QByteArray>("line");
        // The members inside the satellites are shuffled too, but the satellites keep their
        // places, because their order is part of what is compared.
        QTest::newRow("sky, class last")
            << SkyMixed
            << QByteArray(
                   R"({"device":"/dev/pts/1","satellites":[)"
                   R"({"used":false,"ss":0.0,"az":68.0,"el":88.0,"PRN":8,"svid":8,"gnssid":0},)"
                   R"({"svid":27,"gnssid":0,"PRN":27,"used":true,"ss":23.4,"el":19.0,"az":40.0},)"
                   R"({"PRN":88,"el":24.0,"az":68.0,"ss":22.5,"used":true,"gnssid":6,"svid":24},)"
                   R"({"gnssid":1,"PRN":133,"el":30.0,"az":190.0,"ss":40.0,"used":false,"svid":133}],)"
                   R"("uSat":2,"nSat":4,"class":"SKY"})");
        // An ordinary literal, since \t and \r must reach the decoder as real characters. Space,
        // tab and carriage return appear before, between and after the tokens. The line feed, the
        // fourth JSON white space, is left out because it ends a line in this protocol.
        QTest::newRow("sky, spaced")
            << SkyMixed
            << QByteArray(
                   " { \"class\" : \"SKY\" ,\t\"device\":\"/dev/pts/1\",\"nSat\":4,\"uSat\":2,\r"
                   "\"satellites\" : [ {\"PRN\": 8, \"el\":88.0 "
                   ",\"az\":68.0,\"ss\":0.0,\"used\":false,"
                   "\"gnssid\":0,\"svid\":8} , {\"PRN\":27,\"el\":19.0,\"az\":40.0,\"ss\":23.4,"
                   "\"used\" : true,\"gnssid\":0,\"svid\":27},{\"PRN\":88,\"el\":24.0,\"az\":68.0,"
                   "\"ss\":22.5,\"used\":true,\"gnssid\":6,\"svid\":24},{\"PRN\":133,\"el\":30.0,"
                   "\"az\":190.0,\"ss\":40.0,\"used\":false,\"gnssid\":1,\"svid\":133} ] } \t");
        QTest::newRow("sky, escaped")
            << SkyMixed
            << QByteArray(
                   R"({"cl\u0061ss":"S\u004BY","device":"\/dev\/pts\/1","nSat":4,"uSat":2,"satellites":[)"
                   R"({"PRN":8,"el":88.0,"az":68.0,"ss":0.0,"used":false,"gnssid":0,"svid":8},)"
                   R"({"PRN":27,"el":19.0,"az":40.0,"ss":23.4,"used":true,"gnssid":0,"svid":27},)"
                   R"({"PRN":88,"el":24.0,"az":68.0,"ss":22.5,"used":true,"gnssid":6,"svid":24},)"
                   R"({"PRN":133,"el":30.0,"az":190.0,"ss":40.0,"used":false,"gnssid":1,"svid":133}]})");
        // The base of the TPV rows. It needs its time: a fix without one is stamped with the
        // moment of decoding, and the positions of the two decoders could then differ.
        const QByteArray tpv
            = R"({"class":"TPV","device":"/dev/pts/1","mode":3,"time":"2034-11-01T17:19:45.000Z","lat":44.068987333,"lon":-121.314228167,"altMSL":1140.300,"speed":0.033,"eph":19.950,"epv":39.790})";
        QTest::newRow("tpv, class last")
            << tpv
            << QByteArray(
                   R"({"epv":39.790,"eph":19.950,"speed":0.033,"altMSL":1140.300,"lon":-121.314228167,"lat":44.068987333,"time":"2034-11-01T17:19:45.000Z","mode":3,"device":"/dev/pts/1","class":"TPV"})");
        // The same values with the point moved: 4.4068987333E1 is 44.068987333, 1.1403e+3 is
        // 1140.3 and 33e-3 is 0.033.
        QTest::newRow("tpv, spaced, exponents")
            << tpv
            << QByteArray(
                   R"({ "class":"TPV", "device":"/dev/pts/1", "mode":3, "time":"2034-11-01T17:19:45.000Z", "lat":4.4068987333E1, "lon":-121.314228167, "altMSL":1.1403e+3, "speed":33e-3, "eph":19.95, "epv":39.79 })");
        // Unknown members may hold anything, nested tags too.
        QTest::newRow("tpv, unknown members")
            << tpv
            << QByteArray(
                   R"({"class":"TPV","x":{"class":"SKY","satellites":[{"PRN":1}]},"device":"/dev/pts/1","mode":3,"y":[[],[{}],null,true,-0.5e-3,"\u00e9\ud83d\ude00"],"time":"2034-11-01T17:19:45.000Z","lat":44.068987333,"lon":-121.314228167,"altMSL":1140.300,"speed":0.033,"eph":19.950,"epv":39.790})");
        // Of a key given twice, the last counts.
        QTest::newRow("tpv, keys twice")
            << tpv
            << QByteArray(R"({"class":"SKY","mode":1,"lat":1.0,"time":"2034-01-09T08:14:21.000Z",)")
                + tpv.mid(1);
        QByteArray nested = tpv;
        // Inserted just after the opening brace. The report's own object is one level, so MaxDepth
        // - 1 arrays inside it reach exactly MaxDepth, which must still pass. The row "nested too
        // deep" in notJson has one array more.
        nested.insert(1,
                      "\"x\":" + QByteArray(GpsdDecoder::MaxDepth - 1, '[')
                          + QByteArray(GpsdDecoder::MaxDepth - 1, ']') + ',');
        QTest::newRow("tpv, nested to the limit") << tpv << nested;
    }

    void anyOrderAndSpacing()
    {
        QFETCH(QByteArray, canonical);
        QFETCH(QByteArray, line);
        GpsdDecoder expected;
        GpsdDecoder decoder;
        const GpsdDecoder::Reports report = expected.decode(canonical);
        // Without this the test would prove nothing for a canonical line that is itself refused:
        // both decoders would then be equally empty and compare equal.
        QVERIFY(report != GpsdDecoder::Nothing);
        QCOMPARE(decoder.decode(line), report);
        QCOMPARE(decoder.device(), expected.device());
        // Checked for either class: after a TPV both skies must be just "|", and after a SKY
        // neither decoder has been given a position. So a nested or repeated SKY tag that leaks
        // into a TPV would show here.
        QCOMPARE(skyText(decoder), skyText(expected));
        QCOMPARE(decoder.position(), expected.position());
    }

    // A line that is not JSON is no report, whatever its class; bytes that are
    // not UTF-8 make it so in any string.
    void notJson_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The loop below relies on how these are written. Each begins with {"class":" so that the
        // class can be cut out for the row's name, and each contains "/dev/" or "3.22", without
        // which the row with a bad value would hold a perfectly good line.
        const QList<QByteArray> reports {
            SkyMixed,
            R"({"class":"TPV","device":"/dev/pts/1","mode":2,"lat":44.0,"lon":-121.3})",
            R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/1"}]})",
            R"({"class":"DEVICE","path":"/dev/pts/1","activated":0})",
            R"({"class":"ERROR","message":"No such device as /dev/ttyNOPE"})",
            R"({"class":"VERSION","release":"3.22"})",
        };
        for (const QByteArray &report : reports) {
            // {"class":" is 10 characters long, so the class starts at index 10 and runs to the
            // next quote: for SKY that quote is at 13, which leaves 3 characters.
            const QByteArray kind = report.mid(10, report.indexOf('"', 10) - 10);
            QByteArray inValue = report;
            // The byte 0xff does not occur in UTF-8 at all, and 0xc0 0x80 is an overlong form of
            // NUL, which UTF-8 forbids. The second replacement serves VERSION, which names no
            // device.
            inValue
                .replace("/dev/",
                         "/d\xff"
                         "v/")
                .replace("3.22", "3.\xc0\x80");
            QByteArray inKey = report;
            // 0xed 0xa0 0x80 would be the surrogate U+D800, which UTF-8 may not encode. It sits in
            // a key the decoder has no use for, so even members that are skipped must be checked.
            inKey.insert(1, "\"\xed\xa0\x80\":1,");
            QTest::newRow(kind + ", bad UTF-8 in a value") << inValue;
            QTest::newRow(kind + ", bad UTF-8 in another key") << inKey;
            // Loses just the closing brace, so everything of interest has been read before the
            // fault appears. Nothing may be stored until the whole line has proved good.
            QTest::newRow(kind + ", cut") << report.left(report.size() - 1);
            QTest::newRow(kind + ", more after it") << report + "}";
            // The length 2 is given because a plain literal would end at its NUL. A decoder that
            // took the NUL as the end of the line would overlook the brace after it and accept the
            // report.
            QTest::newRow(kind + ", NUL and more after it") << report + QByteArray("\0}", 2);
        }
        // The tab here is a real one inside a string, where JSON wants it escaped. Between tokens
        // the same character is allowed, as in "sky, spaced".
        QTest::newRow("control character")
            << QByteArray("{\"class\":\"TPV\",\"device\":\"a\tb\",\"mode\":1}");
        // The size, 39 bytes, has to be given, or the array would end at the NUL in the middle of
        // the device name. Count again if the text changes.
        QTest::newRow("NUL") << QByteArray("{\"class\":\"TPV\",\"device\":\"a\0b\",\"mode\":1}",
                                           39);
        QTest::newRow("unknown escape") << QByteArray(R"({"class":"TPV","device":"\x","mode":1})");
        QTest::newRow("short escape") << QByteArray(R"({"class":"TPV","device":"\u12","mode":1})");
        QTest::newRow("trailing comma") << QByteArray(R"({"class":"TPV","mode":1,})");
        QTest::newRow("leading zero") << QByteArray(R"({"class":"TPV","mode":01})");
        QTest::newRow("bare fraction") << QByteArray(R"({"class":"TPV","mode":.5})");
        QTest::newRow("bare point") << QByteArray(R"({"class":"TPV","mode":1.})");
        QTest::newRow("plus") << QByteArray(R"({"class":"TPV","mode":+1})");
        QTest::newRow("unquoted key") << QByteArray(R"({class:"TPV","mode":1})");
        QTest::newRow("single quotes") << QByteArray(R"({'class':'TPV','mode':1})");
        // The fault is inside one satellite, yet the whole SKY is refused. That differs from
        // identifiers, where a PRN of the wrong kind is still JSON and costs just its own entry.
        QTest::newRow("half a literal")
            << QByteArray(R"({"class":"SKY","satellites":[{"PRN":1,"used":tru}]})");
        // This is valid JSON, but a report has to be an object at the top level.
        QTest::newRow("array") << QByteArray(R"([{"class":"TPV","mode":1}])");
        // RFC 8259 lets a parser limit numbers: simdjson takes doubles and
        // 64-bit integers.
        QTest::newRow("number beyond double")
            << QByteArray(R"({"class":"TPV","mode":2,"lat":44.0,"lon":-121.3,"speed":1e400})");
        // The number is 2 to the power of 64, one more than the largest unsigned 64-bit integer.
        // As a double it would be fine, but without a point or an exponent it is read as an
        // integer.
        QTest::newRow("integer beyond 64 bits") << QByteArray(
            R"({"class":"TPV","mode":2,"lat":44.0,"lon":-121.3,"speed":18446744073709551616})");
        // A lone surrogate escape stands for no character.
        QTest::newRow("lone high surrogate")
            << QByteArray(R"({"class":"ERROR","message":"a\ud800b"})");
        QTest::newRow("lone low surrogate")
            << QByteArray(R"({"class":"ERROR","message":"a\udc00b"})");
        QTest::newRow("lone surrogate, unknown member")
            << QByteArray(R"({"class":"TPV","x":"\udbff","mode":1})");
        QByteArray deep = R"({"class":"TPV","mode":1,"x":)";
        // The object and MaxDepth arrays make MaxDepth + 1 levels, the smallest depth that must be
        // refused.
        deep += QByteArray(GpsdDecoder::MaxDepth, '[') + QByteArray(GpsdDecoder::MaxDepth, ']')
            + '}';
        QTest::newRow("nested too deep") << deep;
    }

    void notJson()
    {
        QFETCH(QByteArray, line);
        GpsdDecoder decoder;
        // These two lines set up the state to be kept: four satellites and the device from the
        // SKY, the message from the ERROR. The ERROR names no device, so that of the SKY stays.
        decoder.decode(SkyMixed);
        decoder.decode(R"({"class":"ERROR","message":"before"})");
        // A refused line must leave no trace, not even of members that came before the fault, so
        // satellites, device and message are compared with what was there before.
        QCOMPARE(decoder.decode(line), GpsdDecoder::Reports(GpsdDecoder::Nothing));
        QCOMPARE(decoder.satellitesInView().size(), 4);
        QCOMPARE(decoder.device(), QStringLiteral("/dev/pts/1"));
        QCOMPARE(decoder.message(), QStringLiteral("before"));
    }

    void tpv_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<bool>("threeD");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<double>("speed"); // NaN: no attribute
        QTest::addColumn<double>("track");
        QTest::addColumn<double>("eph");
        QTest::addColumn<double>("epv");

        // NaN in a column means that the value must be absent. For latitude, longitude and
        // altitude it just fills the place, as the test looks at those only when there is a fix,
        // and at the altitude only when it is 3D.
        const double nan = qQNaN();
        const QDateTime t1(QDate(2034, 11, 1), QTime(17, 19, 45), Qt::UTC);
        const QDateTime t2(QDate(2034, 1, 9), QTime(8, 14, 21), Qt::UTC);

        // No fix, yet still a Position report, so that whoever listens learns that there is none.
        // An invalid time in the table means that the report gave no time.
        QTest::newRow("mode 0") << QByteArray(R"({"class":"TPV","device":"/dev/pts/1","mode":0})")
                                << false << false << nan << nan << nan << QDateTime() << nan << nan
                                << nan << nan;
        // The time is kept although there is no fix, so the info has a timestamp but no valid
        // coordinate.
        QTest::newRow("mode 1") << QByteArray(
            R"({"class":"TPV","device":"/dev/pts/1","mode":1,"time":"2034-01-09T08:14:21.000Z","ept":0.005})")
                                << false << false << nan << nan << nan << t2 << nan << nan << nan
                                << nan;
        // gpsd says 2D while its old altitude is still about: it must not show.
        QTest::newRow("mode 2") << QByteArray(
            R"({"class":"TPV","mode":2,"time":"2034-11-01T17:19:45.000Z","lat":44.069011000,"lon":-121.314246833,"altMSL":1140.3,"speed":0.5,"track":12.5,"eph":19.95,"epv":39.79})")
                                << true << false << 44.069011 << -121.314246833 << nan << t1 << 0.5
                                << 12.5 << 19.95 << nan;
        // Given both altitudes, the decoder takes altMSL, 1140.3, over altHAE, 1119.0. The
        // horizontal accuracy is eph, 19.95, and not epx or epy. There is no track in the line, so
        // there must be no direction.
        QTest::newRow("mode 3 msl") << QByteArray(
            R"({"class":"TPV","mode":3,"time":"2034-11-01T17:19:45.000Z","ept":0.005,"lat":44.068987333,"lon":-121.314228167,"altHAE":1119.000,"altMSL":1140.300,"alt":1140.300,"epx":6.742,"epy":11.196,"epv":39.790,"magvar":14.4,"speed":0.033,"climb":-0.300,"eps":22.39,"epc":79.58,"geoidSep":-21.300,"eph":19.950,"sep":38.380})")
                                    << true << true << 44.068987333 << -121.314228167 << 1140.3
                                    << t1 << 0.033 << nan << 19.95 << 39.79;
        // With no altMSL the altitude falls back on altHAE, 80.7, so the fix remains 3D. Neither
        // eph nor epv is given, and the accuracies must be absent rather than zero.
        QTest::newRow("mode 3 hae only") << QByteArray(
            R"({"class":"TPV","mode":3,"time":"2034-01-09T08:14:21.000Z","lat":55.686591667,"lon":37.621453333,"altHAE":80.7,"track":301.29,"speed":0.309})")
                                         << true << true << 55.686591667 << 37.621453333 << 80.7
                                         << t2 << 0.309 << 301.29 << nan << nan;
        // Before the receiver knows the date: a fix all the same, as new as its report.
        QTest::newRow("mode 2 without time") << QByteArray(
            R"({"class":"TPV","mode":2,"lat":44.069011000,"lon":-121.314246833,"magvar":14.4})")
                                             << true << false << 44.069011 << -121.314246833 << nan
                                             << QDateTime() << nan << nan << nan << nan;
        QTest::newRow("mode 3 without time") << QByteArray(
            R"({"class":"TPV","mode":3,"lat":55.686591667,"lon":37.621453333,"altMSL":80.7,"speed":0.309})")
                                             << true << true << 55.686591667 << 37.621453333 << 80.7
                                             << QDateTime() << 0.309 << nan << nan << nan;
        // Seen at the start of a replay: mode 3 before any coordinate.
        QTest::newRow("mode 3 without coordinate")
            << QByteArray(R"({"class":"TPV","mode":3,"epv":23.000,"eph":48.640,"sep":52.250})")
            << false << false << nan << nan << nan << QDateTime() << nan << nan << nan << nan;
    }

    void tpv()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, fix);
        QFETCH(bool, threeD);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, altitude);
        QFETCH(QDateTime, time);
        QFETCH(double, speed);
        QFETCH(double, track);
        QFETCH(double, eph);
        QFETCH(double, epv);

        GpsdDecoder decoder;
        // The decoder stamps a fix without a time with the current time, which the test cannot
        // know exactly. Reading the clock on both sides of the call gives the bounds for it.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QCOMPARE(decoder.decode(line), GpsdDecoder::Reports(GpsdDecoder::Position));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const QGeoPositionInfo info = decoder.position();
        const QGeoCoordinate where = info.coordinate();
        QCOMPARE(where.isValid(), fix);
        if (fix && !time.isValid())
            QVERIFY(info.timestamp() >= before && info.timestamp() <= after);
        else
            QCOMPARE(info.timestamp(), time);
        // QGeoPositionInfo is valid only with both a coordinate and a timestamp, which is why a
        // fix without a time has to be given one.
        QCOMPARE(info.isValid(), fix);
        if (fix) {
            // The type shows whether an altitude was set. The row "mode 2" has altMSL in its line
            // but must give a 2D coordinate.
            QCOMPARE(where.type(),
                     threeD ? QGeoCoordinate::Coordinate3D : QGeoCoordinate::Coordinate2D);
            QCOMPARE(where.latitude(), latitude);
            QCOMPARE(where.longitude(), longitude);
            if (threeD)
                QCOMPARE(where.altitude(), altitude);
        }
        // QCOMPARE returns from the lambda and not from the test, so after a failure the remaining
        // attributes are still checked and reported. An attribute expected as NaN must be absent,
        // and its value is then not read.
        const auto check = [&info](QGeoPositionInfo::Attribute attribute, double expected) {
            QCOMPARE(info.hasAttribute(attribute), qIsFinite(expected));
            if (qIsFinite(expected))
                QCOMPARE(info.attribute(attribute), expected);
        };
        check(QGeoPositionInfo::GroundSpeed, speed);
        check(QGeoPositionInfo::Direction, track);
        check(QGeoPositionInfo::HorizontalAccuracy, eph);
        // In the rows "mode 2" and "mode 3 without coordinate" the line has an epv, but none is
        // expected: a vertical accuracy means nothing without an altitude.
        check(QGeoPositionInfo::VerticalAccuracy, epv);
    }

    void notReports_data()
    {
        QTest::addColumn<QByteArray>("line");
        // gpsd 3.25 and later, after each full SKY: no word on the satellites.
        QTest::newRow("dop-only sky")
            << QByteArray(R"({"class":"SKY","hdop":0.64,"pdop":1.05,"vdop":0.83,"uSat":12})");
        // Naming a device and counting satellites is not enough; without the array the earlier sky
        // must stand.
        QTest::newRow("counts-only sky")
            << QByteArray(R"({"class":"SKY","device":"/dev/ttyACM0","nSat":14,"uSat":9})");
        // A DEVICE tells of a closed device only when activated is 0. Here it is the time of
        // opening, so there is nothing to report.
        QTest::newRow("device opened") << QByteArray(
            R"({"class":"DEVICE","path":"/dev/pts/1","activated":"2034-11-01T17:19:45.000Z"})");
        // It says closed but not which device, so it cannot be reported as gone.
        QTest::newRow("device closed without path")
            << QByteArray(R"({"class":"DEVICE","activated":0})");
        // A missing list is not an empty one: "no devices" in devices_data has an empty array and
        // is a report.
        QTest::newRow("devices without list") << QByteArray(R"({"class":"DEVICES"})");
        QTest::newRow("nmea") << QByteArray(
            "$GPGGA,081412.000,5541.1956,N,03737.2877,E,1,5,4.87,66.2,M,14.5,M,,*6A");
        QTest::newRow("garbage") << QByteArray("\x01\xff{{{\"class\":");
        // The 120 bytes end inside the entry of the first satellite, after its PRN and angles, so
        // a sky half read must be thrown away.
        QTest::newRow("cut sky") << SkyMixed.left(120);
        QTest::newRow("cut tpv") << QByteArray(R"({"class":"TPV","mode":3,"lat":44.0)");
        // Valid JSON, but with no class there is nothing to tell what it reports.
        QTest::newRow("empty object") << QByteArray("{}");
    }

    void notReports()
    {
        QFETCH(QByteArray, line);
        GpsdDecoder decoder;
        decoder.decode(SkyMixed);
        QCOMPARE(decoder.decode(line), GpsdDecoder::Reports(GpsdDecoder::Nothing));
        // What was known stays.
        QCOMPARE(decoder.satellitesInView().size(), 4);
    }

    // The device column is what the decoder names after the line. The devices column counts only
    // for a DEVICES report; the other rows leave it empty and the test does not look at it.
    void devices_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("devices");

        QTest::newRow("sky") << QByteArray(
            R"({"class":"SKY","device":"/dev/ttyUSB1","satellites":[]})")
                             << int(GpsdDecoder::Sky) << QStringLiteral("/dev/ttyUSB1")
                             << QStringList();
        QTest::newRow("tpv") << QByteArray(R"({"class":"TPV","device":"/dev/ttyUSB1","mode":1})")
                             << int(GpsdDecoder::Position) << QStringLiteral("/dev/ttyUSB1")
                             << QStringList();
        // A report that names no device clears the name; the /dev/ttyUSB0 set beforehand must not
        // be taken for its source.
        QTest::newRow("unnamed") << QByteArray(R"({"class":"TPV","mode":1})")
                                 << int(GpsdDecoder::Position) << QString() << QStringList();
        // The path of the closed device becomes the decoder's device, so the receiver of
        // DeviceGone can ask which one it was.
        QTest::newRow("closed") << QByteArray(
            R"({"class":"DEVICE","path":"/dev/ttyUSB1","activated":0})")
                                << int(GpsdDecoder::DeviceGone) << QStringLiteral("/dev/ttyUSB1")
                                << QStringList();
        // The list replaces /dev/old, and the current device stays /dev/ttyUSB0: a list of devices
        // does not say which of them is reporting.
        QTest::newRow("two devices") << QByteArray(
            R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/1","activated":"2034-11-01T17:19:45.000Z","native":0,"bps":4800},{"class":"DEVICE","path":"/dev/pts/2"}]})")
                                     << int(GpsdDecoder::Devices) << QStringLiteral("/dev/ttyUSB0")
                                     << QStringList { QStringLiteral("/dev/pts/1"),
                                                      QStringLiteral("/dev/pts/2") };
        QTest::newRow("no devices")
            << QByteArray(R"({"class":"DEVICES","devices":[]})") << int(GpsdDecoder::Devices)
            << QStringLiteral("/dev/ttyUSB0") << QStringList();
    }

    void devices()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, report);
        QFETCH(QString, device);
        QFETCH(QStringList, devices);
        GpsdDecoder decoder;
        // Gives the decoder an old list and a current device first. Both names differ from those
        // in the rows, so a value that was wrongly kept or wrongly replaced can be told from the
        // right one.
        decoder.decode(R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/old"}]})");
        decoder.decode(R"({"class":"TPV","device":"/dev/ttyUSB0","mode":1})");
        QCOMPARE(int(decoder.decode(line)), report);
        QCOMPARE(decoder.device(), device);
        if (report == GpsdDecoder::Devices)
            QCOMPARE(decoder.devices(), devices);
    }

    void manySatellites_data()
    {
        QTest::addColumn<int>("count");
        // Debian 12's libgps kept 140; gpsd since 3.23 sends up to 230.
        QTest::newRow("140") << 140;
        QTest::newRow("230") << 230;
        // The largest sky skyOfCount can make without loss, since PRNs above 1000 are dropped.
        QTest::newRow("1000") << 1000;
    }

    void manySatellites()
    {
        QFETCH(int, count);
        GpsdDecoder decoder;
        QCOMPARE(decoder.decode(skyOfCount(count)), GpsdDecoder::Reports(GpsdDecoder::Sky));
        QCOMPARE(decoder.satellitesInView().size(), count);
        QCOMPARE(decoder.satellitesInUse().size(), count);
        // PRNs run up to count, so the last satellite must have that very number; this shows that
        // the end of a long list is neither cut off nor moved.
        QCOMPARE(decoder.satellitesInView().last().satelliteIdentifier(), count);
    }

    // The text has the form host:port:device, where parts may be missing. Missing or unusable
    // parts fall back on localhost and 2947, and the device stays empty.
    void server_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("address"); // as messages name it

        QTest::newRow("unset") << QString() << "localhost" << 2947 << QString() << "localhost:2947";
        QTest::newRow("host") << "gps.local"
                              << "gps.local" << 2947 << QString() << "gps.local:2947";
        QTest::newRow("host and port") << "127.0.0.1:47001"
                                       << "127.0.0.1" << 47001 << QString() << "127.0.0.1:47001";
        QTest::newRow("device") << "127.0.0.1:47001:/dev/ttyUSB0"
                                << "127.0.0.1" << 47001 << "/dev/ttyUSB0"
                                << "127.0.0.1:47001";
        // Only the first two colons separate; what follows belongs to the device, colons and all.
        QTest::newRow("device with colon") << "h:1:/dev/serial/by-path/pci-0:1"
                                           << "h" << 1 << "/dev/serial/by-path/pci-0:1"
                                           << "h:1";
        QTest::newRow("empty host") << ":47002"
                                    << "localhost" << 47002 << QString() << "localhost:47002";
        // Nothing between the two colons means the default port, and the device after them is
        // still found.
        QTest::newRow("empty port") << "h::/dev/ttyACM0"
                                    << "h" << 2947 << "/dev/ttyACM0"
                                    << "h:2947";
        // The brackets keep the colons of the address apart from the separators. The host is
        // stored without them, as ::1, and address() puts them back so that the port can be told
        // from the address.
        QTest::newRow("ipv6") << "[::1]:47003:/dev/gps0"
                              << "::1" << 47003 << "/dev/gps0"
                              << "[::1]:47003";
        QTest::newRow("bad port") << "h:port"
                                  << "h" << 2947 << QString() << "h:2947";
        // Ports end at 65535. A bigger number gives the default port, not the number cut down to
        // 16 bits.
        QTest::newRow("port too big") << "h:70000"
                                      << "h" << 2947 << QString() << "h:2947";
        // Without the closing bracket the end of the host is unknown, so the whole text is set
        // aside, the 47003 included, and both defaults apply.
        QTest::newRow("unclosed bracket") << "[::1:47003"
                                          << "localhost" << 2947 << QString() << "localhost:2947";
    }

    void server()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, device);
        QFETCH(QString, address);
        const GpsdServer server = GpsdServer::parse(text);
        QCOMPARE(server.host, host);
        QCOMPARE(int(server.port), port);
        QCOMPARE(server.device, device);
        QCOMPARE(server.address(), address);
    }

    void watchCommand()
    {
        GpsdServer server;
        // The comparison is byte for byte, the order of the members included. The line feed that
        // ends the command stands in an ordinary literal, because in the raw one it would be a
        // backslash and an n.
        QCOMPARE(GpsdConnection::watchCommand(server),
                 QByteArray(R"(?WATCH={"enable":true,"json":true};)"
                            "\n"));
        // A name with quotes in it: put into the command unescaped, they would end the JSON string
        // early. With a device set, the command also gains a device member, which is absent above.
        server.device = QStringLiteral("/dev/\"odd\"");
        QCOMPARE(GpsdConnection::watchCommand(server),
                 QByteArray(
                     "?WATCH={\"device\":\"/dev/\\\"odd\\\"\",\"enable\":true,\"json\":true};\n"));
    }

    void lineReader_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");

        using Bytes = QList<QByteArray>;
        QTest::newRow("whole lines") << Bytes { "a\nb\n" } << Bytes { "a", "b" };
        // The pieces join across calls: "ab" waits for the "c" and its line feed to give "abc",
        // and "d" waits for the line feed that arrives alone.
        QTest::newRow("split line") << Bytes { "ab", "c\nd", "\n" } << Bytes { "abc", "d" };
        // The carriage return before a line feed is not part of the line, and lines with nothing
        // left in them are not passed on.
        QTest::newRow("crlf and blank") << Bytes { "a\r\n\r\n\nb\r\n" } << Bytes { "a", "b" };
        // "bc" has no line feed yet, so it must be held back and not handed out as a line.
        QTest::newRow("unfinished") << Bytes { "a\nbc" } << Bytes { "a" };
        // The limit is 8 here: the long line goes, the next one is whole.
        QTest::newRow("overlong in one") << Bytes { "123456789\nok\n" } << Bytes { "ok" };
        // The line passes 8 bytes in the second chunk. From there the reader has to remember that
        // it is skipping: neither "0000" nor the "0" before the line feed may come out as a line
        // of its own.
        QTest::newRow("overlong across")
            << Bytes { "12345", "6789", "0000", "0\nok\n" } << Bytes { "ok" };
        // Exactly 8 bytes pass; the line feed does not count towards the limit.
        QTest::newRow("at the limit") << Bytes { "12345678\n" } << Bytes { "12345678" };
    }

    void lineReader()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        GpsdLineReader reader(8);
        QList<QByteArray> got;
        // One reader takes all the chunks in turn, because the unfinished rest of a line is kept
        // in it between calls. The lines are gathered over the calls, so it does not matter which
        // call returns them.
        for (const QByteArray &chunk : chunks)
            got += reader.feed(chunk);
        QCOMPARE(got, lines);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGpsdDecoder)
#include "tst_gpsddecoder.moc"
