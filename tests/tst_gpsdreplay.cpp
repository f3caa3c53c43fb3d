#include "eventloopwatchdog.h"
#include "gpsfake.h"
#include "satellitemodel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

// The whole path: gpsd (from gpsfake), our Qt Positioning plug-in found as a
// real plug-in, and the real SatelliteModel.
namespace {

constexpr qint64 MaxStallMsec = 200;

QString demoLog()
{
    return qEnvironmentVariable("KIV_SOURCE_DIR") + QStringLiteral("/data/demo.nmea");
}

// What gpspipe -w saw of a replay.
struct Oracle
{
    QJsonObject lastSky;
    QJsonObject lastTpv;
    bool ended = false; // gpsd let go of the device: the log is done
    QSet<int> modes;
    QSet<int> systems;
    QSet<QString> usedSets;

    void read(const QByteArray &output)
    {
        for (const QByteArray &line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            const QString kind = object.value(QLatin1String("class")).toString();
            if (kind == QLatin1String("SKY") && object.contains(QLatin1String("satellites"))) {
                lastSky = object;
                QStringList used;
                for (const QJsonValue &value :
                     object.value(QLatin1String("satellites")).toArray()) {
                    const QJsonObject satellite = value.toObject();
                    systems.insert(satellite.value(QLatin1String("gnssid")).toInt());
                    if (satellite.value(QLatin1String("used")).toBool())
                        used << QString::number(satellite.value(QLatin1String("PRN")).toInt());
                }
                usedSets.insert(used.join(QLatin1Char(',')));
            } else if (kind == QLatin1String("TPV")) {
                lastTpv = object;
                modes.insert(object.value(QLatin1String("mode")).toInt());
            } else if (kind == QLatin1String("DEVICE")
                       && object.value(QLatin1String("activated")).isDouble()) {
                ended = true;
            }
        }
    }
};

struct Row
{
    int id, system, strength;
    bool inUse;
    bool operator<(const Row &other) const { return id < other.id; }
    bool operator==(const Row &other) const
    {
        return id == other.id && system == other.system && strength == other.strength
            && inUse == other.inUse;
    }
};

QString describe(const QVector<Row> &rows)
{
    QStringList parts;
    for (const Row &row : rows)
        parts << QStringLiteral("%1/%2/%3%4")
                     .arg(row.id)
                     .arg(row.system)
                     .arg(row.strength)
                     .arg(row.inUse ? QStringLiteral("*") : QString());
    return parts.join(QLatin1Char(' '));
}

QVector<Row> expectedRows(const QJsonObject &sky)
{
    QVector<Row> rows;
    for (const QJsonValue &value : sky.value(QLatin1String("satellites")).toArray()) {
        const QJsonObject satellite = value.toObject();
        const int gnssid = satellite.value(QLatin1String("gnssid")).toInt();
        const double ss = satellite.value(QLatin1String("ss")).toDouble(0);
        rows.append({ satellite.value(QLatin1String("PRN")).toInt(),
                      gnssid == 0       ? 1
                          : gnssid == 6 ? 2
                                        : 0,
                      ss > 0 ? int(std::lround(ss)) : -1,
                      satellite.value(QLatin1String("used")).toBool() });
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVector<Row> modelRows(const SatelliteModel &model)
{
    QVector<Row> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.append({ index.data(SatelliteModel::SatelliteIdRole).toInt(),
                      index.data(SatelliteModel::TypeIdRole).toInt(),
                      index.data(SatelliteModel::StrengthRole).toInt(),
                      index.data(SatelliteModel::InUseRole).toBool() });
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Empty when the model shows what the last TPV says.
QString fixMismatch(const SatelliteModel &model, const QJsonObject &tpv)
{
    const int mode = tpv.value(QLatin1String("mode")).toInt();
    const bool hasFix
        = mode >= 2 && tpv.contains(QLatin1String("lat")) && tpv.contains(QLatin1String("time"));
    if (!hasFix)
        return std::isnan(model.latitude()) ? QString()
                                            : QStringLiteral("fix shown, gpsd has none");
    const double lat = tpv.value(QLatin1String("lat")).toDouble();
    const double lon = tpv.value(QLatin1String("lon")).toDouble();
    if (std::fabs(model.latitude() - lat) > 1e-9 || std::fabs(model.longitude() - lon) > 1e-9)
        return QStringLiteral("shown %1, %2; gpsd %3, %4")
            .arg(model.latitude(), 0, 'f', 9)
            .arg(model.longitude(), 0, 'f', 9)
            .arg(lat, 0, 'f', 9)
            .arg(lon, 0, 'f', 9);
    if (mode == 3) {
        const double altitude = tpv.value(QLatin1String("altMSL"))
                                    .toDouble(tpv.value(QLatin1String("altHAE")).toDouble(qQNaN()));
        if (std::isnan(altitude) != std::isnan(model.altitude())
            || (!std::isnan(altitude) && std::fabs(altitude - model.altitude()) > 1e-6))
            return QStringLiteral("altitude %1, gpsd %2").arg(model.altitude()).arg(altitude);
    } else if (!std::isnan(model.altitude())) {
        return QStringLiteral("altitude shown for a 2D fix");
    }
    return QString();
}

} // namespace

class TestGpsdReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt leaves out non-testable plug-ins, such as ours, while QtTest runs.
        qunsetenv("QT_QTESTLIB_RUNNING");
        // The folder that holds position/, as beside the installed executable.
        QCoreApplication::addLibraryPath(QStringLiteral(KIV_PLUGIN_ROOT));
        if (QStandardPaths::findExecutable(QStringLiteral("gpsfake")).isEmpty())
            QSKIP("gpsfake is not installed");
    }

    void replay_data()
    {
        QTest::addColumn<QString>("log");
        const QDir logs(qEnvironmentVariable("KIV_SHARED_DIR") + QStringLiteral("/nmea"));
        const QStringList names
            = logs.entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QTest::newRow("no logs") << QString();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << logs.filePath(name);
    }

    void replay()
    {
        QFETCH(QString, log);
        if (log.isEmpty())
            QSKIP("no recorded receiver logs here");

        GpsFake gpsfake;
        const quint16 port = GpsFake::freePort();
        QVERIFY(gpsfake.start(port, log, 0.03, { QStringLiteral("-1") }));

        QProcess gpspipe;
        gpspipe.start(QStringLiteral("gpspipe"), { QStringLiteral("-w"), gpsfake.address() });
        QVERIFY(gpspipe.waitForStarted());
        qputenv("GPSD_SERVER", gpsfake.address().toUtf8());
        SatelliteModel model;
        QAbstractItemModelTester tester(&model);
        QCOMPARE(model.locationBackend(), QStringLiteral("gpsd"));
        QCOMPARE(model.positionBackend(), QStringLiteral("gpsd"));

        Oracle oracle;
        QByteArray pipeOutput;
        QTRY_VERIFY_WITH_TIMEOUT((pipeOutput += gpspipe.readAllStandardOutput(), oracle = Oracle(),
                                  oracle.read(pipeOutput), oracle.ended),
                                 90000);
        QVERIFY(!oracle.lastSky.isEmpty());
        QVERIFY(!oracle.lastTpv.isEmpty());

        // The model reports at most every 2 s (satellites) and 3 s (position),
        // the latest data each time.
        const QVector<Row> expected = expectedRows(oracle.lastSky);
        QTRY_COMPARE_WITH_TIMEOUT(describe(modelRows(model)), describe(expected), 8000);
        QCOMPARE(modelRows(model), expected);
        QTRY_COMPARE_WITH_TIMEOUT(fixMismatch(model, oracle.lastTpv), QString(), 8000);
        gpspipe.kill();
        gpspipe.waitForFinished();
    }

    void absentThenStarted()
    {
        const quint16 port = GpsFake::freePort();
        qputenv("GPSD_SERVER", QStringLiteral("127.0.0.1:%1").arg(port).toUtf8());
        SatelliteModel model;
        QAbstractItemModelTester tester(&model);
        QVector<qint64> errorTimes;
        QStringList messages;
        QElapsedTimer clock;
        clock.start();
        connect(&model, &SatelliteModel::errorHappened, this, [&](const QString &message) {
            errorTimes.append(clock.elapsed());
            messages.append(message);
        });
        EventLoopWatchdog watchdog;

        QTRY_COMPARE_WITH_TIMEOUT(errorTimes.size(), 2, 8000);
        QCOMPARE(messages.first(), QStringLiteral("The satellite backend closed the connection."));
        const qint64 gap = errorTimes.at(1) - errorTimes.at(0);
        QVERIFY2(gap >= 4700 && gap <= 6000, QByteArray::number(gap));
        QCOMPARE(model.rowCount(), 0);

        GpsFake gpsfake;
        QVERIFY(gpsfake.start(port, demoLog(), 0.02));
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!std::isnan(model.latitude()), 10000);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void killedMidStreamThenRestarted()
    {
        const quint16 port = GpsFake::freePort();
        GpsFake gpsfake;
        QVERIFY(gpsfake.start(port, demoLog(), 0.02));
        qputenv("GPSD_SERVER", gpsfake.address().toUtf8());
        SatelliteModel model;
        QAbstractItemModelTester tester(&model);
        QSignalSpy errors(&model, &SatelliteModel::errorHappened);
        QSignalSpy reports(&model, &SatelliteModel::countInViewChanged);
        EventLoopWatchdog watchdog;

        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 15000);
        gpsfake.kill();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 5000);
        QCOMPARE(errors.first().first().toString(),
                 QStringLiteral("The satellite backend closed the connection."));
        // The last sky (held-back data is delivered before the error) stays
        // on screen while the sources wait to restart.
        const int rowsAfterError = model.rowCount();
        QVERIFY(rowsAfterError > 0);
        QTest::qWait(1000);
        QCOMPARE(model.rowCount(), rowsAfterError);

        QVERIFY(gpsfake.start(port, demoLog(), 0.02));
        reports.clear();
        QTRY_VERIFY_WITH_TIMEOUT(reports.count() > 0, 15000);
        QVERIFY(model.rowCount() > 0);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void demoShowsWhatItPromises()
    {
        // Run the demo quickly and look at it through gpsd's own client and the model.
        GpsFake gpsfake;
        const quint16 port = GpsFake::freePort();
        QVERIFY(gpsfake.start(port, demoLog(), 0.003, { QStringLiteral("-1") }));
        QProcess gpspipe;
        gpspipe.start(QStringLiteral("gpspipe"), { QStringLiteral("-w"), gpsfake.address() });
        QVERIFY(gpspipe.waitForStarted());
        qputenv("GPSD_SERVER", gpsfake.address().toUtf8());
        SatelliteModel model;
        QSet<int> shownSystems;
        int mostInUse = 0;
        connect(&model, &SatelliteModel::countInUseChanged, this, [&] {
            for (int row = 0; row < model.rowCount(); ++row)
                shownSystems.insert(model.index(row).data(SatelliteModel::TypeIdRole).toInt());
            mostInUse = qMax(mostInUse, model.countInUse());
        });

        Oracle oracle;
        QByteArray pipeOutput;
        QTRY_VERIFY_WITH_TIMEOUT((pipeOutput += gpspipe.readAllStandardOutput(), oracle = Oracle(),
                                  oracle.read(pipeOutput), oracle.ended),
                                 90000);
        QVERIFY(oracle.modes.contains(1)); // lost
        QVERIFY(oracle.modes.contains(3));
        QCOMPARE(oracle.systems, (QSet<int> { 0, 6 }));
        QVERIFY2(oracle.usedSets.size() >= 5, qPrintable(QString::number(oracle.usedSets.size())));
        QCOMPARE(shownSystems, (QSet<int> { 1, 2 }));
        QVERIFY(mostInUse >= 4);
        gpspipe.kill();
        gpspipe.waitForFinished();
    }
};

QTEST_MAIN(TestGpsdReplay)
#include "tst_gpsdreplay.moc"
