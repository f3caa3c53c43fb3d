// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kiv-bench-decode: what GpsdDecoder::decode() costs for one line of gpsd
// 3.27's output, a SKY of 12, 40 and 140 satellites and a TPV, beside what
// Qt's own JSON reader costs for the same line and the same mapping.
//
//   build/bench/decode/kiv-bench-decode                 wall time per line
//   valgrind --tool=callgrind build/bench/decode/kiv-bench-decode -callgrind
//                                                       instructions per line
#include "gpsddecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// One signal per satellite, with every field gpsd 3.27 writes for a u-blox
// receiver (ublox-f9p-rtcm.json), the SKY's own fields before the list.
QByteArray skyLine(int count)
{
    // uSat is count / 2, which matches the even indexes marked used below as long as count is
    // even, as 12, 40 and 140 are.
    QByteArray line = R"({"class":"SKY","device":"/dev/ttyACM0","time":"2034-11-01T17:19:45.000Z",)"
                      R"("gdop":1.24,"hdop":0.49,"pdop":1.08,"tdop":0.62,"xdop":0.32,"ydop":0.38,)"
                      R"("vdop":0.96,"nSat":)"
        + QByteArray::number(count) + R"(,"uSat":)" + QByteArray::number(count / 2)
        + R"(,"satellites":[)";
    for (int i = 0; i < count; ++i) {
        // The test for 6 comes first and overrides odd and even: i = 0 gives 0, i = 1 gives 6, and
        // both i = 6 and i = 13 give 2.
        const int gnssId = i % 7 == 6 ? 2 : i % 2 ? 6 : 0;
        if (i)
            line += ',';
        // The 'f', 1 format writes whole numbers with a decimal, so the readers have a fraction to
        // parse: i = 3 gives az 141.0, el 44.0 and ss 21.0.
        line += "{\"PRN\":" + QByteArray::number(i + 1)
            + ",\"gnssid\":" + QByteArray::number(gnssId) + ",\"svid\":" + QByteArray::number(i + 1)
            + ",\"az\":" + QByteArray::number((i * 47) % 360, 'f', 1)
            + ",\"el\":" + QByteArray::number(5 + (i * 13) % 80, 'f', 1)
            + ",\"prRes\":-8.2,\"qual\":7,\"ss\":" + QByteArray::number(15 + (i * 37) % 35, 'f', 1)
            + ",\"used\":" + (i % 2 ? "false" : "true") + ",\"health\":1}";
    }
    return line + "]}";
}

// Many of these fields, such as ecefx or geoidSep, are not used by decodeWithQtJson(), but the
// JSON reader still has to parse them, which is part of the cost measured.
const QByteArray Tpv
    = R"({"class":"TPV","device":"/dev/ttyACM0","status":2,"mode":3,"time":"2034-11-01T17:19:45.000Z",)"
      R"("leapseconds":18,"ept":0.005,"lat":44.068811300,"lon":-121.314090100,"altHAE":1109.8760,)"
      R"("altMSL":1131.2260,"alt":1131.2260,"epx":1.200,"epy":1.425,"epv":0.517,"track":0.0000,)"
      R"("magtrack":14.4184,"magvar":14.4,"speed":0.009,"climb":-0.085,"eps":2.85,"epc":1.04,)"
      R"("ecefx":-2386055.7000,"ecefy":-3922199.0200,"ecefz":4414360.3100,"ecefvx":0.01,)"
      R"("ecefvy":0.02,"ecefvz":-0.01,"ecefpAcc":0.6200,"ecefvAcc":0.0300,"geoidSep":-22.155,)"
      R"("eph":0.347,"sep":5.133})";

// The same work with Qt's reader: the document, then the values the decoder
// hands on. It stands for a decoder built on QJsonDocument.
int decodeWithQtJson(const QByteArray &line, QList<QGeoSatelliteInfo> *inView,
                     QGeoPositionInfo *position)
{
    // A malformed line gives a null document and so an empty object; its class is then an empty
    // string, neither branch matches and the result is 0.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString kind = object.value(QLatin1String("class")).toString();
    if (kind == QLatin1String("SKY")) {
        // The benchmark passes the same list on each pass; without this it would grow and the
        // returned size with it.
        inView->clear();
        for (const QJsonValue &value : object.value(QLatin1String("satellites")).toArray()) {
            const QJsonObject satellite = value.toObject();
            QGeoSatelliteInfo info;
            info.setSatelliteIdentifier(satellite.value(QLatin1String("PRN")).toInt());
            // The signal strength is an int, so the decimal is rounded, not cut off: 20.6 would
            // become 21.
            info.setSignalStrength(qRound(satellite.value(QLatin1String("ss")).toDouble()));
            info.setAttribute(QGeoSatelliteInfo::Elevation,
                              satellite.value(QLatin1String("el")).toDouble());
            info.setAttribute(QGeoSatelliteInfo::Azimuth,
                              satellite.value(QLatin1String("az")).toDouble());
            if (satellite.value(QLatin1String("gnssid")).toInt() == 6)
                info.setSatelliteSystem(QGeoSatelliteInfo::GLONASS);
            // QGeoSatelliteInfo has no field for this flag, so it is looked up and converted for
            // its cost and then dropped.
            satellite.value(QLatin1String("used")).toBool();
            inView->append(info);
        }
        // An empty satellite list returns 0, the same as an unknown class. qtJson() requires more
        // than 0, so a SKY row needs at least one satellite.
        return inView->size();
    }
    if (kind == QLatin1String("TPV")) {
        const QGeoCoordinate where(object.value(QLatin1String("lat")).toDouble(),
                                   object.value(QLatin1String("lon")).toDouble(),
                                   object.value(QLatin1String("altMSL")).toDouble());
        *position
            = QGeoPositionInfo(where,
                               QDateTime::fromString(object.value(QLatin1String("time")).toString(),
                                                     Qt::ISODateWithMs));
        position->setAttribute(QGeoPositionInfo::GroundSpeed,
                               object.value(QLatin1String("speed")).toDouble());
        position->setAttribute(QGeoPositionInfo::HorizontalAccuracy,
                               object.value(QLatin1String("eph")).toDouble());
        return 1;
    }
    return 0;
}

} // namespace

// Qt Test runs each private slot once per row of the slot with the same name plus _data, so
// decode() and qtJson() both get the three SKY lines and the TPV.
class DecodeBench : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        // Column names and types must match the QFETCH lines in the tests; a mismatch shows only
        // at run time.
        QTest::addColumn<QByteArray>("line");
        // The enum travels as an int, a type Qt's meta-type system already knows; decode() casts
        // its result the same way to compare.
        QTest::addColumn<int>("report");
        for (int count : { 12, 40, 140 })
            QTest::newRow(qPrintable(QStringLiteral("sky %1").arg(count)))
                << skyLine(count) << int(GpsdDecoder::Sky);
        QTest::newRow("tpv") << Tpv << int(GpsdDecoder::Position);
    }

    void decode()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, report);
        // Built outside QBENCHMARK, so its construction is not measured.
        GpsdDecoder decoder;
        // One checked call before the timed ones: a line that the decoder turned down early would
        // otherwise pass for a fast one.
        QCOMPARE(int(decoder.decode(line)), report);
        QBENCHMARK
        {
            decoder.decode(line);
        }
    }

    // Same rows under the same names, so each decode result has its counterpart here.
    void qtJson_data() { decode_data(); }

    void qtJson()
    {
        QFETCH(QByteArray, line);
        QList<QGeoSatelliteInfo> inView;
        QGeoPositionInfo position;
        // Guards the timing as the check in decode() does, and fills the list once beforehand.
        QVERIFY(decodeWithQtJson(line, &inView, &position) > 0);
        QBENCHMARK
        {
            decodeWithQtJson(line, &inView, &position);
        }
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DecodeBench)
#include "decodebench.moc"
