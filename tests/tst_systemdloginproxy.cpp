// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "satellitemodel.h"
#include "startup.h"
#include "systemdloginproxy.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Checks the proxy and the satellite model against a fake login manager on a private system bus.
// The fake is one child process held in logind: send() writes commands to its standard input, and
// its reports come back as lines on its standard output. The first test that needs it starts it
// and later ones reuse it, which works because QtTest runs the slots in the order they are
// declared. A test that expects a signal makes its receiver, calls syncWithBus() and then sends,
// or the signal could pass before the bus knows of the receiver.
class TestSystemdLoginProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Runs first, before the fake login manager is on the bus. Also run alone
    // with no system bus at all.
    void silentWithoutLoginManager();

    void relaysPrepareForSleep();
    void inhibitReturnsDescriptor();
    void modelRestartsAfterBusSignal();

private:
    bool startFakeLogind();
    void send(const QByteArray &command);
    static void syncWithBus();

    QProcess logind;
};

void TestSystemdLoginProxy::initTestCase()
{
    initDesktopIntegration();
    // Never the machine's own bus.
    QVERIFY(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS")
                .contains(qEnvironmentVariable("KIV_TEST_WORK")));
}

void TestSystemdLoginProxy::cleanupTestCase()
{
    if (logind.state() != QProcess::NotRunning) {
        // End of input is the request to quit; the kill is for a process still running three
        // seconds later.
        logind.closeWriteChannel();
        if (!logind.waitForFinished(3000))
            logind.kill();
    }
}

bool TestSystemdLoginProxy::startFakeLogind()
{
    // Lets each test that needs the fake call this, whether it runs alone or after another.
    if (logind.state() == QProcess::Running)
        return true;
    logind.setProgram(qEnvironmentVariable("KIV_FAKE_LOGIND"));
    logind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logind.start();
    if (!logind.waitForStarted(5000))
        return false;
    // Output may arrive in pieces, so this waits for a whole line before reading; the timeout
    // applies to each piece.
    while (!logind.canReadLine()) {
        if (!logind.waitForReadyRead(5000))
            return false;
    }
    return logind.readLine() == "ready\n";
}

void TestSystemdLoginProxy::send(const QByteArray &command)
{
    // The added newline ends the last command, so one call can carry several: "sleep true\nsleep
    // false" arrives as two lines.
    logind.write(command + '\n');
    logind.waitForBytesWritten(1000);
}

// A round trip to the bus daemon: it has handled our match rules after this.
void TestSystemdLoginProxy::syncWithBus()
{
    // The answer is dropped; what counts is that the call blocks until the daemon has replied.
    QDBusConnection::systemBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.login1"));
}

void TestSystemdLoginProxy::silentWithoutLoginManager()
{
    // Made before the inner scopes and read after them, so messages from the destructors count
    // too.
    MessageCatcher catcher;
    {
        SystemdLoginProxy proxy;
        QSignalSpy sleeps(&proxy, &SystemdLoginProxy::PrepareForSleep);
        QVERIFY(sleeps.isValid());
        const QDBusUnixFileDescriptor descriptor
            = proxy.Inhibit(QStringLiteral("sleep"), QStringLiteral("kiv-gps"),
                            QStringLiteral("test"), QStringLiteral("delay"));
        QVERIFY(!descriptor.isValid());
    }
    {
        SatelliteModel model;
        QCOMPARE(model.unavailable(), false);
    }
    QCOMPARE(catcher.messages, QStringList());
}

void TestSystemdLoginProxy::relaysPrepareForSleep()
{
    QVERIFY(startFakeLogind());
    SystemdLoginProxy proxy;
    QSignalSpy sleeps(&proxy, &SystemdLoginProxy::PrepareForSleep);
    syncWithBus();

    send("sleep true\nsleep false\nsleep true");
    QTRY_COMPARE(sleeps.count(), 3);
    // A duplicate of the last one would arrive before this fourth signal.
    send("sleep false");
    // Not an exact count: a doubled signal could take it past four, and the list comparison below
    // then shows which value came twice.
    QTRY_VERIFY(sleeps.count() >= 4);
    QList<bool> flags;
    for (const auto &arguments : qAsConst(sleeps))
        flags.append(arguments.at(0).toBool());
    QCOMPARE(flags, QList<bool>({ true, false, true, false }));
}

void TestSystemdLoginProxy::inhibitReturnsDescriptor()
{
    QVERIFY(startFakeLogind());
    SystemdLoginProxy proxy;
    const QDBusUnixFileDescriptor descriptor
        = proxy.Inhibit(QStringLiteral("sleep"), QStringLiteral("kiv-gps"),
                        QStringLiteral("restart"), QStringLiteral("delay"));
    QVERIFY(descriptor.isValid());
    // The descriptor comes over the bus and this line through a pipe, so the line may be later.
    QTRY_VERIFY(logind.canReadLine());
    QCOMPARE(logind.readLine(), QByteArray("inhibit sleep|kiv-gps|restart|delay\n"));
}

void TestSystemdLoginProxy::modelRestartsAfterBusSignal()
{
    QVERIFY(startFakeLogind());
    writeSettings({ { QStringLiteral("restart-after-sleep"), 500 } });
    SatelliteModel model;
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 &model);
    syncWithBus();
    // Forgets the calls made while the model started, so the counts below begin with the signal.
    ScriptedPositioning::instance().reset();

    send("sleep false");
    QTRY_COMPARE_WITH_TIMEOUT(stopCount(), 2, 500 + 3000);
    KIV_COMPARE_DELAY(callTimes(QStringLiteral("satellite"), QStringLiteral("stopUpdates")).at(0),
                      500);
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 1000 + 3000);
    writeSettings();
}

QTEST_MAIN(TestSystemdLoginProxy)
#include "tst_systemdloginproxy.moc"
