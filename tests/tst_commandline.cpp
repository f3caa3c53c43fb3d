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
    void withoutDisplay_data();
    void withoutDisplay();

private:
    Desktop desktop;
};

void TestCommandLine::initTestCase()
{
    // Skipping here skips every case of the class, as QtTest runs none after a skip in
    // initTestCase().
    if (AppProcess::binary().isEmpty())
        QSKIP("KIV_GPS_BINARY is not set: run through the harness");
    // window() compares _NET_WM_STATE_FULLSCREEN and sizes, and full screen is a state that a
    // window manager grants, so it has to run before the first case.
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
    // The word before the option is not taken as its value: --mode still has nothing after it, so
    // this fails like the row above.
    QTest::newRow("--mode last") << QStringList { QStringLiteral("extra"),
                                                  QStringLiteral("--mode") };
}

void TestCommandLine::errors()
{
    QFETCH(QStringList, arguments);
    AppProcess app;
    app.start(arguments);
    QCOMPARE(app.finish(), 1);
    // Some message is enough here; withoutDisplay() compares the exact text for --bogus and a bare
    // --mode.
    QVERIFY(!app.readAllStandardError().trimmed().isEmpty());
    QVERIFY(QDir(app.configFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// fullScreen follows from --mode being given at all, not from its value: single, demo, anything
// and even an empty value expect true, while a positional word or nothing expects a 500 x 500
// window.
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
    // The equals sign supplies an empty value, so this starts; a bare --mode as last argument has
    // none and ends with 1 in errors().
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
        // processEnvironment() returns a copy, so the changed one has to be set again, and before
        // start(), which hands it to the new process.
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
    // The window manager sets the state some time after the window shows, hence the retry. Where
    // false is expected, the first look without the state already passes.
    QTRY_COMPARE(Desktop::states(window).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")),
                 fullScreen);
    // A full-screen window has to cover a screen of 1280 x 1024, so the case depends on the X
    // server having that size. The windowed size is compared once; with the scale factor 2 it is
    // still 500 x 500, not 1000 x 1000.
    if (fullScreen)
        QTRY_COMPARE(Desktop::size(window), QSize(1280, 1024));
    else
        QCOMPARE(Desktop::size(window), QSize(500, 500));
    // Checked before the key is sent, so that the 0 below stands for an end brought about by
    // Ctrl+Q.
    QCOMPARE(app.state(), QProcess::Running);
    // The platform's Quit key ends it as the Exit entry does.
    Desktop::type(window, QStringLiteral("ctrl+q"));
    QCOMPARE(app.finish(), 0);
}

void TestCommandLine::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, none when empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // on standard output
    QTest::addColumn<QString>("error"); // the whole of standard error
    // Compared with the whole of standard error, final newline included, so a further warning from
    // Qt would fail the case.
    const QString noDisplay = QStringLiteral(
        "kiv-gps: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << QString() << 0
                            << QStringLiteral("--mode <mode>") << QString();
    QTest::newRow("--bogus") << QStringList { QStringLiteral("--bogus") } << QString() << 1
                             << QString() << QStringLiteral("gps: Unknown option 'bogus'.\n");
    QTest::newRow("--mode without value")
        << QStringList { QStringLiteral("--mode") } << QString() << 1 << QString()
        << QStringLiteral("gps: Missing value after '--mode'.\n");
    QTest::newRow("plain start") << QStringList() << QString() << 1 << QString() << noDisplay;
    QTest::newRow("--mode demo") << QStringList { QStringLiteral("--mode"), QStringLiteral("demo") }
                                 << QString() << 1 << QString() << noDisplay;
    QTest::newRow("xcb asked for")
        << QStringList() << QStringLiteral("xcb") << 1 << QString() << noDisplay;
}

// A terminal without X or Wayland (ssh, a console): help and errors as
// ever, and one line for a start that cannot show its window; no abort.
void TestCommandLine::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    AppProcess app;
    QProcessEnvironment env = app.processEnvironment();
    // All three go first, so nothing inherited from the harness picks a display or a platform; the
    // row's own platform is put in afterwards.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    app.setProcessEnvironment(env);
    app.start(arguments);
    QCOMPARE(app.finish(), status);
    const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
    // An empty expectation is strict, nothing may be printed; otherwise a part is enough. For
    // --help standard output has to contain "--mode <mode>", for --bogus it has to be empty.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.contains(output), qPrintable(out));
    QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), error);
    QVERIFY(QDir(app.configFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The windows belong to the application's own process, so QCoreApplication is enough for the test
// itself.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
