// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"

#include <QDir>
#include <QtTest>

// The command line and the window it opens, against the built application.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void help_data();
    void help();
    void errors_data();
    void errors();
    void window_data();
    void window();

private:
    Desktop desktop;
};

void TestCommandLine::initTestCase()
{
    if (AppProcess::binary().isEmpty())
        QSKIP("KIV_GPS_BINARY is not set: run through the harness");
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
}

void TestCommandLine::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") };
    QTest::newRow("-h") << QStringList { QStringLiteral("-h") };
    QTest::newRow("help wins over --mode")
        << QStringList { QStringLiteral("--mode"), QStringLiteral("demo"),
                         QStringLiteral("--help") };
}

void TestCommandLine::help()
{
    QFETCH(QStringList, arguments);
    AppProcess app;
    app.start(arguments);
    QCOMPARE(app.finish(), 0);
    const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("--mode <mode>")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Display the application singlemode")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("--help")));
    // The model writes its settings when the window first uses it: none may exist.
    QVERIFY(QDir(app.configFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestCommandLine::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown long option") << QStringList { QStringLiteral("--bogus") };
    QTest::newRow("unknown short option") << QStringList { QStringLiteral("-x") };
    QTest::newRow("--mode without value") << QStringList { QStringLiteral("--mode") };
    QTest::newRow("--mode last") << QStringList { QStringLiteral("extra"),
                                                  QStringLiteral("--mode") };
}

void TestCommandLine::errors()
{
    QFETCH(QStringList, arguments);
    AppProcess app;
    app.start(arguments);
    QCOMPARE(app.finish(), 1);
    QVERIFY(!app.readAllStandardError().trimmed().isEmpty());
    QVERIFY(QDir(app.configFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestCommandLine::window_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QString>("scaleFactors"); // QT_SCREEN_SCALE_FACTORS
    QTest::newRow("no arguments") << QStringList() << false << QString();
    QTest::newRow("positional only")
        << QStringList { QStringLiteral("whatever") } << false << QString();
    QTest::newRow("--mode single")
        << QStringList { QStringLiteral("--mode"), QStringLiteral("single") } << true << QString();
    QTest::newRow("--mode demo") << QStringList { QStringLiteral("--mode"), QStringLiteral("demo") }
                                 << true << QString();
    QTest::newRow("--mode=anything")
        << QStringList { QStringLiteral("--mode=anything") } << true << QString();
    QTest::newRow("--mode=") << QStringList { QStringLiteral("--mode=") } << true << QString();
    // The program scales nothing itself: a screen said to be twice as dense
    // gets the same window.
    QTest::newRow("screen scaled twice") << QStringList() << false << QStringLiteral("2");
}

void TestCommandLine::window()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fullScreen);
    QFETCH(QString, scaleFactors);
    AppProcess app;
    if (!scaleFactors.isEmpty()) {
        QProcessEnvironment env = app.processEnvironment();
        env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), scaleFactors);
        app.setProcessEnvironment(env);
    }
    app.start(arguments);
    const QStringList windows = Desktop::windowsOf(app.processId());
    QCOMPARE(windows.size(), 1);
    const QString window = windows.constFirst();
    QCOMPARE(Desktop::title(window), QStringLiteral("GPS/GLONASS"));
    QCOMPARE(Desktop::minimumSize(window), QSize(500, 500));
    QTRY_COMPARE(Desktop::states(window).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")),
                 fullScreen);
    if (fullScreen)
        QTRY_COMPARE(Desktop::size(window), QSize(1280, 1024));
    else
        QCOMPARE(Desktop::size(window), QSize(500, 500));
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
