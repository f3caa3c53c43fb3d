// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "satellitemodel.h"
#include "startup.h"
#include "testsupport.h"

#include <KIdleTime>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// These match the source and what fields of the calls that ScriptedPositioning records.
const QString Satellite = QStringLiteral("satellite");
const QString Position = QStringLiteral("position");
const QString Start = QStringLiteral("startUpdates");
const QString Stop = QStringLiteral("stopUpdates");

// Marks every text it translates with its context, to see which one was asked.
class ContextTranslator : public QTranslator
{
public:
    // For example, "Unknown error!" asked for by SatelliteModel becomes "SatelliteModel|Unknown
    // error!", so a text looked up in the wrong context fails the comparison.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
    }
    // A translator with no file loaded counts as empty by default, although this one answers every
    // lookup.
    bool isEmpty() const override { return false; }
};

QGeoPositionInfo fix(double latitude, double longitude)
{
    return QGeoPositionInfo(QGeoCoordinate(latitude, longitude, 120),
                            QDateTime::currentDateTimeUtc());
}

} // namespace

// Each test builds its own model on scripted sources, triggers an error, a sleep signal or a
// resume, and then checks which start and stop calls were recorded and when. The delays are real,
// so the tests wait for seconds. Times count from the last ScriptedPositioning reset(), which is
// why most tests call it right before the trigger.
class TestSatelliteSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void construction();
    void missingSources_data();
    void missingSources();

    void errorMessages_data();
    void errorMessages();
    void errorRestartKeepsData();
    void twoErrorsOneSecondApart();
    void failingForever();

    void sleepRestart();
    void sleepSignalRestartsTimer();
    void resumeRestart();
    void delayedStartsDieWithModel();

    void firstRunWritesDefaults();
    void settingValues_data();
    void settingValues();
    void unreadableSettingsFileKept_data();
    void unreadableSettingsFileKept();

private:
    void createModel();

    // Empty between tests; createModel() fills it and cleanup() destroys the model.
    std::unique_ptr<SatelliteModel> model;
};

void TestSatelliteSources::initTestCase()
{
    initDesktopIntegration();
    // The tests overwrite and remove this file, so its place is checked before any of them runs.
    QVERIFY(settingsPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QVERIFY(settingsPath().endsWith(QLatin1String("/kiv/gps.conf")));
}

// QtTest runs this after each test function and each data row, also after a failed one, so a test
// may return early without restoring anything.
void TestSatelliteSources::cleanup()
{
    // The model goes first, before the switches and the settings file it works with change.
    model.reset();
    ScriptedPositioning &control = ScriptedPositioning::instance();
    control.satelliteSourceAvailable = true;
    control.positionSourceAvailable = true;
    control.errorOnStart = QGeoSatelliteInfoSource::NoError;
    // Without arguments this leaves no settings file at all, as firstRunWritesDefaults() checks.
    writeSettings();
}

void TestSatelliteSources::createModel()
{
    // Drops the recorded calls, so the list starts with those of the constructor. The availability
    // switches survive it: missingSources() sets them before it comes here.
    ScriptedPositioning::instance().reset();
    model = std::make_unique<SatelliteModel>();
    // Parented to the model, so the tester goes away with it.
    new QAbstractItemModelTester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
}

void TestSatelliteSources::construction()
{
    createModel();
    QVector<QPair<QString, QString>> calls;
    QVector<int> arguments;
    // Names and arguments go into two parallel lists, because the arguments of the start calls are
    // not compared.
    for (const auto &call : qAsConst(ScriptedPositioning::instance().calls)) {
        calls.append({ call.source, call.what });
        arguments.append(call.argument);
    }
    const QVector<QPair<QString, QString>> expected {
        { Satellite, QStringLiteral("setUpdateInterval") },
        { Satellite, Start },
        { Position, QStringLiteral("setUpdateInterval") },
        { Position, Start },
    };
    // A mismatch returns from the test here, so the fixed indexes below stay within the list.
    // Indexes 0 and 2 are the two setUpdateInterval calls.
    QCOMPARE(calls, expected);
    QCOMPARE(arguments.at(0), 2000);
    QCOMPARE(arguments.at(2), 3000);
    QCOMPARE(model->locationBackend(), QStringLiteral("scripted-satellites"));
    QCOMPARE(model->positionBackend(), QStringLiteral("scripted-position"));
    QCOMPARE(model->unavailable(), false);
}

void TestSatelliteSources::missingSources_data()
{
    QTest::addColumn<bool>("satelliteAvailable");
    QTest::addColumn<bool>("positionAvailable");

    QTest::newRow("no satellite source") << false << true;
    QTest::newRow("no source at all") << false << false;
    // A missing position source alone does not make the model unavailable; that depends on the
    // satellite source.
    QTest::newRow("no position source") << true << false;
}

void TestSatelliteSources::missingSources()
{
    QFETCH(bool, satelliteAvailable);
    QFETCH(bool, positionAvailable);
    ScriptedPositioning &control = ScriptedPositioning::instance();
    control.satelliteSourceAvailable = satelliteAvailable;
    control.positionSourceAvailable = positionAvailable;

    // Installed before the model exists, so messages from its constructor are caught too.
    MessageCatcher catcher;
    createModel();

    QCOMPARE(model->unavailable(), !satelliteAvailable);
    QCOMPARE(model->locationBackend(),
             satelliteAvailable ? QStringLiteral("scripted-satellites") : QString());
    QCOMPARE(model->positionBackend(), QString());
    // Without a satellite source the position source is not even asked for.
    QVERIFY(!control.positionSource);
    QCOMPARE(callCount(Position, Start), 0);
    QCOMPARE(callCount(Satellite, Start), satelliteAvailable ? 1 : 0);

    // With no satellite source there is nothing to deliver this, and the count stays 0.
    control.emitInView({ scriptedSatellite(4, 30), scriptedSatellite(9, 20) });
    QCOMPARE(model->countInView(), satelliteAvailable ? 2 : 0);
    QVERIFY(qIsNaN(model->latitude()));
    QCOMPARE(model->speed(), 0.0);

    // Restarts find only what exists.
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onResume"));
    QCOMPARE(callCount(Position, Stop), 0);
    QCOMPARE(callCount(Satellite, Stop), satelliteAvailable ? 1 : 0);
    // One start came from the constructor and the second follows the resume after a delay, hence
    // the retry. With no source the expected 0 holds at once.
    QTRY_COMPARE(callCount(Satellite, Start), satelliteAvailable ? 2 : 0);
    QCOMPARE(catcher.messages, QStringList());
}

void TestSatelliteSources::errorMessages_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("restarts");

    QTest::newRow("AccessError")
        << int(QGeoSatelliteInfoSource::AccessError)
        << QStringLiteral("SatelliteModel|"
                          "Can't connect to the backend of the satellite. Permission denied.")
        << true;
    QTest::newRow("ClosedError")
        << int(QGeoSatelliteInfoSource::ClosedError)
        << QStringLiteral("SatelliteModel|The satellite backend closed the connection.") << true;
    QTest::newRow("UnknownSourceError") << int(QGeoSatelliteInfoSource::UnknownSourceError)
                                        << QStringLiteral("SatelliteModel|Unknown error!") << true;
    // NoError is ignored completely: no message, no stop, no restart.
    QTest::newRow("NoError") << int(QGeoSatelliteInfoSource::NoError) << QString() << false;
    // Values without a text of their own stay silent but still restart the sources. The negative
    // row covers the lower end, where an unchecked table lookup would also go wrong.
    QTest::newRow("outside the table") << 7 << QString() << true;
    QTest::newRow("negative outside the table") << -5 << QString() << true;
}

void TestSatelliteSources::errorMessages()
{
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(bool, restarts);

    // In place before the model is built, so it answers whether a text is looked up in the
    // constructor or when the error arrives.
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    createModel();
    // Forgets the two starts of the constructor; otherwise startCount() could not be 0 at the end.
    ScriptedPositioning::instance().reset();
    QSignalSpy errors(model.get(), &SatelliteModel::errorHappened);

    ScriptedPositioning::instance().emitError(QGeoSatelliteInfoSource::Error(error));
    // Removed before the first check, since a failing QCOMPARE returns from the function.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(errors.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(errors.at(0).at(0).toString(), message);
    // Both sources stop at once, not when the timer fires.
    QCOMPARE(callCount(Satellite, Stop), restarts ? 1 : 0);
    QCOMPARE(callCount(Position, Stop), restarts ? 1 : 0);
    QCOMPARE(startCount(), 0);
}

void TestSatelliteSources::errorRestartKeepsData()
{
    createModel();
    ScriptedPositioning &control = ScriptedPositioning::instance();
    control.emitInView({ scriptedSatellite(3, 40), scriptedSatellite(12, 20) });
    control.emitPosition(fix(55.7558, 37.6173));
    QSignalSpy unavailableSpy(model.get(), &SatelliteModel::unavailableChanged);

    // Sets the clock to zero right before the error, so the call times below are delays since the
    // error.
    control.reset();
    control.emitError(QGeoSatelliteInfoSource::AccessError);
    // One stop for each of the two sources.
    QCOMPARE(stopCount(), 2);
    QVERIFY(callTimes(Satellite, Stop).at(0) < 100);
    QVERIFY(callTimes(Position, Stop).at(0) < 100);

    // The last data stays on screen while the sources are down.
    QCOMPARE(model->countInView(), 2);
    QCOMPARE(model->latitude(), 55.7558);

    // The expected delay plus 3000 ms of slack; the exact delay is checked on the next lines.
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 5000 + 3000);
    KIV_COMPARE_DELAY(callTimes(Satellite, Start).at(0), 5000);
    KIV_COMPARE_DELAY(callTimes(Position, Start).at(0), 5000);
    // The satellite source first, then the position source.
    QCOMPARE(control.calls.at(control.calls.size() - 2).source, Satellite);
    QCOMPARE(model->countInView(), 2);
    QCOMPARE(model->latitude(), 55.7558);
    QCOMPARE(model->unavailable(), false);
    // A restart is not a loss of the backend, so unavailable must not flicker on the way.
    QCOMPARE(unavailableSpy.count(), 0);
}

// Each error schedules its own restart instead of replacing the pending one. With errors at about
// 0 and 1000 ms, the starts come at about 5000 and 6000 ms.
void TestSatelliteSources::twoErrorsOneSecondApart()
{
    createModel();
    ScriptedPositioning &control = ScriptedPositioning::instance();
    QSignalSpy errors(model.get(), &SatelliteModel::errorHappened);
    control.reset();
    control.emitError(QGeoSatelliteInfoSource::ClosedError);
    QTest::qWait(1000);
    // Read just before the second error, as the zero point for the second restart.
    const qint64 second = control.clock.elapsed();
    control.emitError(QGeoSatelliteInfoSource::ClosedError);

    QCOMPARE(errors.count(), 2);
    // Two errors times two sources; the second error stops them again although they are already
    // down.
    QCOMPARE(stopCount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 4, 6000 + 3000);
    for (const QString &source : { Satellite, Position }) {
        const QVector<qint64> starts = callTimes(source, Start);
        QCOMPARE(starts.size(), 2);
        KIV_COMPARE_DELAY(starts.at(0), 5000);
        KIV_COMPARE_DELAY(starts.at(1) - second, 5000);
    }
}

void TestSatelliteSources::failingForever()
{
    // The cycle, not the length of the wait, which errorRestartKeepsData checks.
    constexpr int Delay = 1000;
    createModel();
    model->setErrorRestartDelay(Delay);
    ScriptedPositioning &control = ScriptedPositioning::instance();
    // Set after createModel(), so the first start in the constructor still succeeds. The reset()
    // below leaves this switch on.
    control.errorOnStart = QGeoSatelliteInfoSource::AccessError;
    QSignalSpy errors(model.get(), &SatelliteModel::errorHappened);
    control.reset();
    control.emitError(QGeoSatelliteInfoSource::AccessError);

    // Each start fails again at once: one message and one stop per cycle.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 3, 2 * Delay + 4000);
    // Three errors but two starts: the restart after the third error is still pending.
    QCOMPARE(callCount(Satellite, Start), 2);
    QCOMPARE(callCount(Position, Start), 2);
    const QVector<qint64> stops = callTimes(Satellite, Stop);
    QCOMPARE(stops.size(), 3);
    QCOMPARE(callCount(Position, Stop), 3);
    KIV_COMPARE_DELAY(stops.at(1) - stops.at(0), Delay);
    KIV_COMPARE_DELAY(stops.at(2) - stops.at(1), Delay);
    // Three rounds of stops and two of starts, for two sources each, make 10 calls. Nothing else
    // may be recorded, so a restart does not set the update intervals again.
    QCOMPARE(control.calls.size(), 3 * 2 + 2 * 2);
}

// A sleep signal leads to two waits in a row: the configured 2000 ms until both sources stop, then
// a fixed 1000 ms until they start again.
void TestSatelliteSources::sleepRestart()
{
    writeSettings({ { QStringLiteral("restart-after-sleep"), 2000 } });
    createModel();
    ScriptedPositioning::instance().reset();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onSystemdLogindPrepareForSleep"));

    QTRY_COMPARE_WITH_TIMEOUT(stopCount(), 2, 2000 + 3000);
    // The second wait is measured from the actual stop, so lateness in the first one does not add
    // up.
    const qint64 stopped = callTimes(Satellite, Stop).at(0);
    KIV_COMPARE_DELAY(stopped, 2000);
    KIV_COMPARE_DELAY(callTimes(Position, Stop).at(0), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 1000 + 3000);
    KIV_COMPARE_DELAY(callTimes(Satellite, Start).at(0) - stopped, 1000);
    KIV_COMPARE_DELAY(callTimes(Position, Start).at(0) - stopped, 1000);
}

// The signals come at about 0 and 2000 ms. The stop due at 3000 is dropped, and the sources stop
// at about 5000 and start at about 6000 ms.
void TestSatelliteSources::sleepSignalRestartsTimer()
{
    // Longer than the gap between the signals, so only the second one counts.
    writeSettings({ { QStringLiteral("restart-after-sleep"), 3000 } });
    createModel();
    ScriptedPositioning &control = ScriptedPositioning::instance();
    control.reset();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onSystemdLogindPrepareForSleep"));
    QTest::qWait(2000);
    QCOMPARE(stopCount(), 0);
    const qint64 second = control.clock.elapsed();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onSystemdLogindPrepareForSleep"));

    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 4000 + 3000);
    // Still one stop per source, so the first signal caused no restart of its own.
    QCOMPARE(stopCount(), 2);
    KIV_COMPARE_DELAY(callTimes(Satellite, Stop).at(0) - second, 3000);
    KIV_COMPARE_DELAY(callTimes(Satellite, Start).at(0) - second, 4000);
}

// A resume skips the configured wait of the sleep signal: the sources stop inside the call and
// start 1000 ms later.
void TestSatelliteSources::resumeRestart()
{
    createModel();
    ScriptedPositioning::instance().reset();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onResume"));
    QCOMPARE(stopCount(), 2);
    QCOMPARE(startCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 1000 + 3000);
    KIV_COMPARE_DELAY(callTimes(Satellite, Start).at(0), 1000);
    KIV_COMPARE_DELAY(callTimes(Position, Start).at(0), 1000);
}

void TestSatelliteSources::delayedStartsDieWithModel()
{
    // Short enough for the whole sleep restart, 200 + 1000 ms, to fall within the wait at the end.
    writeSettings({ { QStringLiteral("restart-after-sleep"), 200 } });
    createModel();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onResume"));
    ScriptedPositioning::instance().emitError(QGeoSatelliteInfoSource::AccessError);
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onSystemdLogindPrepareForSleep"));
    // Cleared before the model is destroyed, so calls recorded during its destruction would count
    // as well.
    ScriptedPositioning::instance().reset();
    model.reset();

    // A pending start after the model is gone would touch freed sources.
    QTest::qWait(1500);
    QCOMPARE(ScriptedPositioning::instance().calls.size(), 0);
}

void TestSatelliteSources::firstRunWritesDefaults()
{
    writeSettings();
    QVERIFY(!QFile::exists(settingsPath()));
    createModel();

    // The file is read straight after construction, so the defaults must be on disk by then and
    // not wait for the model to be destroyed.
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray content = file.readAll();
    // The line break belongs to the check: without it, 3000000 would match too.
    QVERIFY2(content.contains("idle-restart=300000\n"), content.constData());
    QVERIFY2(content.contains("restart-after-sleep=10000\n"), content.constData());
    // The hash maps timeout identifiers to milliseconds, so values() gives the times.
    QVERIFY(KIdleTime::instance()->idleTimeouts().values().contains(300000));
}

void TestSatelliteSources::settingValues_data()
{
    QTest::addColumn<QVariant>("idleRestart");
    QTest::addColumn<QVariant>("restartAfterSleep");
    QTest::addColumn<int>("sleepDelay"); // until the sources stop after a sleep signal

    // Neither number is a default, so seeing them take effect proves that the settings were read.
    QTest::newRow("integers") << QVariant(1234567) << QVariant(1500) << 1500;
    // Text that is no integer counts as 0, also when it begins with a number like "1.5s". It does
    // not fall back to the default of 10000.
    QTest::newRow("not integers") << QVariant(QStringLiteral("soon"))
                                  << QVariant(QStringLiteral("1.5s")) << 0;
    QTest::newRow("zero") << QVariant(0) << QVariant(0) << 0;
    // A negative delay acts like 0: the sources stop without waiting.
    QTest::newRow("negative") << QVariant(-300000) << QVariant(-10000) << 0;
}

void TestSatelliteSources::settingValues()
{
    QFETCH(QVariant, idleRestart);
    QFETCH(QVariant, restartAfterSleep);
    QFETCH(int, sleepDelay);
    writeSettings({ { QStringLiteral("idle-restart"), idleRestart },
                    { QStringLiteral("restart-after-sleep"), restartAfterSleep } });
    // The bytes on disk before the model sees them, for the comparison at the end.
    const QByteArray before = [] {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    MessageCatcher catcher;
    createModel();
    // A zero or negative idle time would make KIdleTime fire on every input.
    const QList<int> idleTimes = KIdleTime::instance()->idleTimeouts().values();
    QVERIFY(std::all_of(idleTimes.cbegin(), idleTimes.cend(), [](int msec) { return msec > 0; }));
    // toInt() gives 0 for "soon", so of these rows the check applies to 1234567 alone.
    if (idleRestart.toInt() > 0)
        QVERIFY(idleTimes.contains(idleRestart.toInt()));

    ScriptedPositioning::instance().reset();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "onSystemdLogindPrepareForSleep"));
    QTRY_COMPARE_WITH_TIMEOUT(stopCount(), 2, sleepDelay + 3000);
    KIV_COMPARE_DELAY(callTimes(Satellite, Stop).at(0), sleepDelay);
    // A single restart: a zero interval must not spin.
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 1000 + 3000);
    // Time enough for a timer that repeats at interval 0 to stop the sources again, which the next
    // check would notice.
    QTest::qWait(500);
    QCOMPARE(stopCount(), 2);
    QCOMPARE(catcher.messages, QStringList());

    // Destroyed before the file is read, so anything written on the way out is compared too. Both
    // keys were present, so even unusable values must be left as they are.
    model.reset();
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestSatelliteSources::unreadableSettingsFileKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unchanged");

    // Both rows lack restart-after-sleep, so the model has a default to add in each. Here it must
    // not, because writing the file back would lose the lines that cannot be parsed.
    QTest::newRow("unparsable lines") << QByteArray("[General]\nidle-restart=soon\n"
                                                    "\x01\x02\xff binary\n[unterminated\n"
                                                    "colour=blue\n\"quoted=1\n")
                                      << true;
    QTest::newRow("readable with keys of the user")
        << QByteArray("[General]\nidle-restart=600000\n\n[window]\ncolour=blue\n") << false;
}

void TestSatelliteSources::unreadableSettingsFileKept()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unchanged);
    // Creates the file along with its directory, so that the raw content can then be written over
    // it.
    writeSettings({ { QStringLiteral("placeholder"), 1 } });
    {
        // The inner block closes the file, which flushes the content before the model reads it.
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    MessageCatcher catcher;
    createModel();
    QCOMPARE(model->countInView(), 0);
    // Leaves the model no later chance to write before the file is checked.
    model.reset();
    QCOMPARE(catcher.messages, QStringList());

    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (unchanged) {
        QCOMPARE(after, content);
        return;
    }
    // Rewritten with the missing default, and nothing of the user's lost.
    QSettings settings;
    // The rewritten file must still parse without errors.
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(QStringLiteral("idle-restart")).toInt(), 600000);
    QCOMPARE(settings.value(QStringLiteral("restart-after-sleep")).toInt(), 10000);
    // The [window] section is read back as the group in front of the slash.
    QCOMPARE(settings.value(QStringLiteral("window/colour")).toString(), QStringLiteral("blue"));
}

// The generated main() creates the application object before the test runs; the timers and the
// waits need its event handling.
QTEST_MAIN(TestSatelliteSources)
#include "tst_satellitesources.moc"
