// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventloopwatchdog.h"
#include "gpsfake.h"
#include "satellitemodel.h"
#include "skyoracle.h"
#include "stderrcapture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

// The whole path: gpsd (from gpsfake), our Qt Positioning plug-in found as a
// real plug-in, and the real SatelliteModel.
namespace {

// Longest gap an EventLoopWatchdog may report while the model works: 199 ms passes, 200 ms fails.
constexpr qint64 MaxStallMsec = 200;

QString demoLog()
{
    return qEnvironmentVariable("KIV_SOURCE_DIR") + QStringLiteral("/data/demo.nmea");
}

// What gpspipe -w saw of a replay.
struct Oracle
{
    QSet<QString> skies; // as the model shows them
    QSet<QString> fixes; // "" for a TPV without a fix
    bool ended = false; // gpsd let go of the device: the log is done
    // The distinct mode values of the TPVs read; a TPV without a mode adds 0.
    QSet<int> modes;
    QSet<int> systems;
    // One entry for each distinct list of used PRNs. The text keeps gpsd's order, so the same
    // satellites listed in another order make a second entry.
    QSet<QString> usedSets;

    // Adds to the sets and never clears them, so callers hand a fresh Oracle the whole output so
    // far. A line cut off at the end of the output parses to an empty object, matches no branch,
    // and is picked up once a later call sees it complete.
    void read(const QByteArray &output)
    {
        for (const QByteArray &line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            const QString kind = object.value(QLatin1String("class")).toString();
            // A SKY with DOPs only carries no satellites and is left out. One with an empty array
            // is read, and adds "" to usedSets.
            if (kind == QLatin1String("SKY") && object.contains(QLatin1String("satellites"))) {
                skies.insert(SkyOracle::modelSky(object));
                QStringList used;
                for (const QJsonValue &value : SkyOracle::satellitesOf(object)) {
                    const QJsonObject satellite = value.toObject();
                    // A satellite without a gnssid counts as system 0, the same as GPS.
                    systems.insert(satellite.value(QLatin1String("gnssid")).toInt());
                    if (satellite.value(QLatin1String("used")).toBool())
                        used << QString::number(satellite.value(QLatin1String("PRN")).toInt());
                }
                // With PRNs 3 and 17 used, this stores "3,17".
                usedSets.insert(used.join(QLatin1Char(',')));
            } else if (kind == QLatin1String("TPV")) {
                fixes.insert(SkyOracle::fixOf(object));
                modes.insert(object.value(QLatin1String("mode")).toInt());
            } else if (kind == QLatin1String("DEVICE")
                       && object.value(QLatin1String("activated")).isDouble()) {
                // Only a numeric value marks the end; a DEVICE whose activated field is text, such
                // as a timestamp, does not.
                ended = true;
            }
        }
    }
};

} // namespace

// Each test starts its model on a gpsd of its own choosing by setting GPSD_SERVER before
// constructing SatelliteModel. The variable is not unset afterwards, so a new test must set it
// too, or it inherits the address of the one before.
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
        // A skip here, in initTestCase(), skips all the tests of the class.
        if (QStandardPaths::findExecutable(QStringLiteral("gpsfake")).isEmpty())
            QSKIP("gpsfake is not installed");
    }

    // One row per log, sorted by name. An empty folder still yields a row, with an empty path,
    // which replay() turns into a failure.
    void replay_data()
    {
        QTest::addColumn<QString>("log");
        const QDir logs(qEnvironmentVariable("KIV_TEST_DATA") + QStringLiteral("/nmea"));
        const QStringList names
            = logs.entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QTest::newRow("no logs") << QString();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << logs.filePath(name);
    }

    // Compares two clients of the same gpsd: gpspipe records what was sent, the model's signals
    // record what was shown. Timing differs between them, so the test asks that each thing shown
    // is among those sent, not that the two sequences are equal.
    void replay()
    {
        QFETCH(QString, log);
        // The build unpacks them: their absence is a fault of the set-up.
        if (log.isEmpty())
            QFAIL("no receiver logs in KIV_TEST_DATA/nmea");

        GpsFake gpsfake;
        const quint16 port = GpsFake::freePort();
        // With -1 gpsfake plays the log once instead of looping; without it the wait for
        // oracle.ended below could not rely on the log finishing.
        QVERIFY(gpsfake.start(port, log, 0.03, { QStringLiteral("-1") }));

        QProcess gpspipe;
        gpspipe.start(QStringLiteral("gpspipe"), { QStringLiteral("-w"), gpsfake.address() });
        QVERIFY(gpspipe.waitForStarted());
        qputenv("GPSD_SERVER", gpsfake.address().toUtf8());
        SatelliteModel model;
        QAbstractItemModelTester tester(&model);
        // Had the model settled on another backend, the comparison with gpspipe would mean
        // nothing.
        QCOMPARE(model.locationBackend(), QStringLiteral("gpsd"));
        QCOMPARE(model.positionBackend(), QStringLiteral("gpsd"));
        QStringList shownSkies;
        QStringList shownFixes;
        connect(&model, &SatelliteModel::countInUseChanged, this,
                [&] { shownSkies << SkyOracle::modelSky(model); });
        connect(&model, &SatelliteModel::positionChanged, this,
                [&] { shownFixes << SkyOracle::fixOf(model); });

        Oracle oracle;
        QByteArray pipeOutput;
        // Each poll appends new output, then reads all of it again into an empty Oracle; only the
        // last operand, oracle.ended, decides. The outer parentheses keep the commas from
        // splitting the macro's arguments.
        QTRY_VERIFY_WITH_TIMEOUT((pipeOutput += gpspipe.readAllStandardOutput(), oracle = Oracle(),
                                  oracle.read(pipeOutput), oracle.ended),
                                 90000);

        // gpsd let go of the device at the end of the log: nothing is shown then.
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == 0 && std::isnan(model.latitude()), 3000);
        // The take calls remove the empty entries at both ends, so that the loops below check only
        // what lies between. An empty entry there passes only if gpsd sent an empty sky or a TPV
        // without a fix.
        QCOMPARE(shownSkies.takeLast(), QString());
        QCOMPARE(shownFixes.takeLast(), QString());
        // When gpsd took the watch, the sources said that nothing was known
        // yet. After that, every sky and fix the model showed was one that gpsd sent.
        QCOMPARE(shownSkies.takeFirst(), QString());
        QCOMPARE(shownFixes.takeFirst(), QString());
        // Keeps the sky loop from passing with nothing to check.
        QVERIFY(!shownSkies.isEmpty() && !shownSkies.last().isEmpty());
        for (const QString &sky : qAsConst(shownSkies))
            QVERIFY2(oracle.skies.contains(sky), qPrintable(sky));
        for (const QString &fix : qAsConst(shownFixes))
            QVERIFY2(oracle.fixes.contains(fix), qPrintable(fix));
        // Ends the process before its QProcess is destroyed, which must not happen while it runs.
        gpspipe.kill();
        gpspipe.waitForFinished();
    }

    // One model lives through the whole test: it first fails against a port where no gpsd has been
    // started, then must find gpsd there by its own retries.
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
        // The time between two failed attempts: errors at 100 ms and 5150 ms give 5050, which lies
        // within 4700 to 6000.
        const qint64 gap = errorTimes.at(1) - errorTimes.at(0);
        QVERIFY2(gap >= 4700 && gap <= 6000, QByteArray::number(gap));
        QCOMPARE(model.rowCount(), 0);

        GpsFake gpsfake;
        QVERIFY(gpsfake.start(port, demoLog(), 0.02));
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!std::isnan(model.latitude()), 10000);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    // Waits for both a sky and a fix before the kill, so that their disappearance afterwards
    // proves something.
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

        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0 && !std::isnan(model.latitude()), 15000);
        gpsfake.kill();
        // What gpsd said is no longer so: no sky, no fix, at once.
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == 0 && std::isnan(model.latitude()), 2000);
        QCOMPARE(model.countInUse(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 5000);
        QCOMPARE(errors.first().first().toString(),
                 QStringLiteral("The satellite backend closed the connection."));

        // The same port again, because the model keeps the address it was given.
        QVERIFY(gpsfake.start(port, demoLog(), 0.02));
        // Drops the signals counted so far, among them those of the first run, so that only a new
        // report can satisfy the next wait.
        reports.clear();
        QTRY_VERIFY_WITH_TIMEOUT(reports.count() > 0 && model.rowCount() > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!std::isnan(model.latitude()), 10000);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    // A device that gpsd does not have, named in GPSD_SERVER: gpsd's error is
    // shown at once, and what gpsd said goes to standard error.
    void unknownDevice()
    {
        GpsFake gpsfake;
        const quint16 port = GpsFake::freePort();
        QVERIFY(gpsfake.start(port, demoLog(), 0.02));
        // Made before the model, so that the capture is in place when the model first contacts
        // gpsd.
        StderrCapture stderrText;
        qputenv("GPSD_SERVER", (gpsfake.address() + QStringLiteral(":/dev/ttyNOPE")).toUtf8());
        QElapsedTimer clock;
        clock.start();
        SatelliteModel model;
        QAbstractItemModelTester tester(&model);
        // The spy sees only what is emitted after this line, so the error has to arrive through
        // the event loop, not from the constructor.
        QSignalSpy errors(&model, &SatelliteModel::errorHappened);
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0, 2000);
        qInfo("the error came %lld ms after the start", clock.elapsed());
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Unknown error!"));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(std::isnan(model.latitude()));
        const QByteArray told = "tst_gpsdreplay: gpsd at " + gpsfake.address().toUtf8()
            + ": No such device as /dev/ttyNOPE\n";
        // Retried, as the text need not be there when the error signal is.
        QTRY_VERIFY2(stderrText.text().contains(told), stderrText.text().constData());
    }

    // Checks that the demo log keeps its variety: a lost fix and a 3D one, two satellite systems,
    // and changing sets of used satellites. Editing the log can break these expectations.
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
            // Gathers over the whole run, since the model is empty again once the log has ended.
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
        // Exact equality: a third system in the log fails too. gpsd numbers GPS 0 and GLONASS 6,
        // while the model's type ids for the two are 1 and 2.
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
