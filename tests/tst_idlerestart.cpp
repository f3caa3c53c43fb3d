// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "restartsettings.h"
#include "satellitemodel.h"
#include "startup.h"
#include "testsupport.h"

#include <KIdleTime>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// The idle path against the harness's X server: KIdleTime's X11 plug-in sees
// no input until xdotool moves the pointer.
class TestIdleRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Runs first: the zero timeout must not be registered before the real one is.
    void zeroIdleTimeNeverRestarts();
    void restartsWhenUserReturns();

private:
    void movePointer();

    int pointerStep = 0;
};

void TestIdleRestart::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    initDesktopIntegration();
}

void TestIdleRestart::cleanup()
{
    writeSettings();
}

void TestIdleRestart::movePointer()
{
    ++pointerStep;
    QCOMPARE(
        QProcess::execute(QStringLiteral("xdotool"),
                          { QStringLiteral("mousemove"), QString::number(100 + pointerStep * 7),
                            QString::number(100 + pointerStep * 5) }),
        0);
}

void TestIdleRestart::zeroIdleTimeNeverRestarts()
{
    // KIdleTime would report a zero timeout at once and after every input.
    writeSettings({ { QStringLiteral("idle-restart"), 0 } });
    SatelliteModel model;
    ScriptedPositioning::instance().reset();
    for (int i = 0; i < 5; ++i) {
        movePointer();
        QTest::qWait(200);
    }
    QTest::qWait(300);
    QCOMPARE(stopCount(), 0);
    QCOMPARE(startCount(), 0);
}

void TestIdleRestart::restartsWhenUserReturns()
{
    // Meant as seconds, perhaps: read as the shortest idle time there is.
    writeSettings({ { QStringLiteral("idle-restart"), 5 } });
    const int idleMsec = RestartSettings::MinimumIdleRestart;
    KIdleTime *idleTime = KIdleTime::instance();
    QSignalSpy idle(idleTime, QOverload<int, int>::of(&KIdleTime::timeoutReached));
    SatelliteModel model;
    QVERIFY(!idleTime->idleTimeouts().values().contains(5));
    QVERIFY2(idleTime->idleTimeouts().values().contains(idleMsec),
             "KIdleTime has no working X11 plug-in");
    ScriptedPositioning &control = ScriptedPositioning::instance();
    movePointer();
    control.reset();

    // Pauses of the pointer shorter than that are no absence.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(idleMsec / 10);
        movePointer();
    }
    QTest::qWait(300);
    QCOMPARE(idle.count(), 0);
    QCOMPARE(stopCount(), 0);

    control.reset();
    QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0, idleMsec + 5000);
    qInfo("idle reported after %lld ms", control.clock.elapsed());
    // Idle alone changes nothing: only the user's return does.
    QTest::qWait(1000);
    QCOMPARE(stopCount(), 0);

    const qint64 moved = control.clock.elapsed();
    movePointer();
    QTRY_COMPARE_WITH_TIMEOUT(stopCount(), 2, 3000);
    const qint64 stopped
        = callTimes(QStringLiteral("satellite"), QStringLiteral("stopUpdates")).at(0);
    qInfo("stopped %lld ms after the pointer moved", stopped - moved);
    QVERIFY(stopped - moved < 1000);
    QTRY_COMPARE_WITH_TIMEOUT(startCount(), 2, 1000 + 3000);
    KIV_COMPARE_DELAY(callTimes(QStringLiteral("satellite"), QStringLiteral("startUpdates")).at(0)
                          - stopped,
                      1000);
    KIV_COMPARE_DELAY(callTimes(QStringLiteral("position"), QStringLiteral("startUpdates")).at(0)
                          - stopped,
                      1000);

    // One return, one restart.
    QTest::qWait(500);
    QCOMPARE(stopCount(), 2);
}

QTEST_MAIN(TestIdleRestart)
#include "tst_idlerestart.moc"
