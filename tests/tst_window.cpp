// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"
#include "fakegpsd.h"
#include "weston.h"

#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// A colour the pages never draw, so that any of it left behind is the cover's.
const QColor CoverColour(255, 0, 255);

class Cover : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), CoverColour);
    }
};

// The same sky and fix once a second: the picture stays the same while
// reports keep it current.
QByteArray skyLine()
{
    QByteArray line = R"({"class":"SKY","device":"/dev/pts/1","satellites":[)";
    for (int i = 0; i < 8; ++i) {
        const bool glonass = i % 2;
        const int prn = glonass ? 65 + i : 2 + i;
        line += (i ? "," : "") + QByteArray(R"({"PRN":)") + QByteArray::number(prn) + R"(,"el":)"
            + QByteArray::number(15 + 9 * i) + R"(,"az":)" + QByteArray::number(45 * i)
            + R"(,"ss":)" + QByteArray::number(14 + 4 * i) + R"(,"used":)"
            + (i < 5 ? "true" : "false") + R"(,"gnssid":)" + (glonass ? "6" : "0") + R"(,"svid":)"
            + QByteArray::number(glonass ? prn - 64 : prn) + "}";
    }
    return line + "]}";
}

const QByteArray TpvLine = R"({"class":"TPV","device":"/dev/pts/1","mode":3,)"
                           R"("time":"2034-11-01T17:19:45.000Z","lat":48.1,"lon":11.5,"alt":520})";

struct Difference
{
    int pixels = 0; // differing from the picture before
    int black = 0; // black there, not before
    int foreign = 0; // the cover's colour
};

Difference compare(const QImage &before, const QImage &after)
{
    Difference d;
    if (before.size() != after.size()) {
        d.pixels = std::max(before.width() * before.height(), after.width() * after.height());
        return d;
    }
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y) & RGB_MASK;
            const QRgb b = after.pixel(x, y) & RGB_MASK;
            if (a == b)
                continue;
            ++d.pixels;
            if (b == 0)
                ++d.black;
            if (b == (CoverColour.rgb() & RGB_MASK))
                ++d.foreign;
        }
    }
    return d;
}

// Where part lies in screen, pixel for pixel; (-1, -1) when it does not.
QPoint find(const QImage &screen, const QImage &part)
{
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    const QImage p = part.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = p.width() * 4;
    for (int y = 0; y + p.height() <= s.height(); ++y) {
        for (int x = 0; x + p.width() <= s.width(); ++x) {
            int row = 0;
            while (row < p.height()
                   && std::memcmp(s.constScanLine(y + row) + x * 4, p.constScanLine(row), rowBytes)
                       == 0)
                ++row;
            if (row == p.height())
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

// The shared objects a process has mapped, one path per line.
QByteArray mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

// The real window as users get it without a GPU, under a window manager:
// whatever hid it, it shows the same picture again, and a close ends it.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exposes_data();
    void exposes();
    void closes();
    void icon();
    void wayland();

private:
    // A screenshot once two in a row agree, after what the window does on showing.
    QImage settled(const QString &window);
    // Under the harness's X server, or in session's Wayland session alone.
    void startApp(AppProcess &app, const Weston *session = nullptr);

    Desktop desktop;
    std::unique_ptr<FakeGpsd> gpsd;
    QTimer reports;
};

void TestWindow::initTestCase()
{
    if (AppProcess::binary().isEmpty())
        QSKIP("KIV_GPS_BINARY is not set: run through the harness");
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
    gpsd = std::make_unique<FakeGpsd>();
    connect(&reports, &QTimer::timeout, this, [this] {
        gpsd->sendLine(skyLine());
        gpsd->sendLine(TpvLine);
    });
    reports.start(1000);
}

void TestWindow::cleanupTestCase()
{
    reports.stop();
    gpsd.reset();
}

void TestWindow::startApp(AppProcess &app, const Weston *session)
{
    QProcessEnvironment env = app.processEnvironment();
    if (session)
        env = session->clientEnvironment(env);
    // The renderer the program picks by itself.
    // QT_QTESTLIB_RUNNING, inherited from QtTest, makes Qt Positioning pass over
    // plug-ins not marked as testable, ours among them.
    for (const char *name :
         { "QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RENDER_LOOP", "QT_QTESTLIB_RUNNING" })
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("GPSD_SERVER"), gpsd->address());
    app.setProcessEnvironment(env);
    // On Wayland the test reads it: nothing may be there.
    if (!session)
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
}

QImage TestWindow::settled(const QString &window)
{
    // Unchanged over more than a report's interval, so that a report
    // arriving meanwhile would have shown.
    QImage last = Desktop::screenshot(window);
    int unchanged = 0;
    for (int i = 0; i < 60 && unchanged < 6; ++i) {
        QTest::qWait(250);
        const QImage next = Desktop::screenshot(window);
        unchanged = !next.isNull() && next == last ? unchanged + 1 : 0;
        last = next;
    }
    return unchanged < 6 ? QImage() : last;
}

void TestWindow::exposes_data()
{
    QTest::addColumn<QString>("what");
    for (int i = 1; i <= 3; ++i) {
        QTest::addRow("minimised and restored #%d", i) << "minimise";
        QTest::addRow("covered and uncovered #%d", i) << "cover";
        QTest::addRow("raised by a second start #%d", i) << "raise";
    }
}

void TestWindow::exposes()
{
    QFETCH(QString, what);
    gpsd->received.clear();
    AppProcess app;
    startApp(app);
    const QStringList windows = Desktop::windowsOf(app.processId());
    QCOMPARE(windows.size(), 1);
    const QString window = windows.constFirst();
    QTRY_VERIFY(Desktop::isViewable(window));
    QTRY_VERIFY_WITH_TIMEOUT(gpsd->received.contains("?WATCH={\"enable\":true"), 10000);
    const QImage before = settled(window);
    QVERIFY2(!before.isNull(), "the window's picture did not settle");

    Cover cover;
    const QPoint origin = Desktop::position(window);
    if (what == QLatin1String("minimise")) {
        Desktop::minimise(window);
        QTRY_VERIFY(!Desktop::isViewable(window));
        QTest::qWait(500);
        Desktop::activate(window);
        QTRY_VERIFY(Desktop::isViewable(window));
    } else {
        // Over part of the window, as a dialog dragged across it.
        cover.setFlag(Qt::WindowStaysOnTopHint, what == QLatin1String("cover"));
        cover.setGeometry(QRect(origin + QPoint(120, 90), QSize(300, 260)));
        if (what == QLatin1String("raise"))
            cover.setGeometry(QRect(origin - QPoint(20, 20), before.size() + QSize(40, 40)));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTest::qWait(500);
        if (what == QLatin1String("cover")) {
            cover.hide();
        } else {
            // The cover has the focus, as after a click in a task bar.
            const QString coverId = QString::number(cover.winId());
            Desktop::activate(coverId);
            QTRY_COMPARE(Desktop::activeWindow(), coverId);
            AppProcess second;
            startApp(second);
            QCOMPARE(second.finish(), 255);
            QTRY_VERIFY(Desktop::isTopmost(window));
            // And the focus, within openbox's focus-stealing rules: the
            // second start's time is later than the cover's activation.
            QTRY_COMPARE(Desktop::activeWindow(), window);
        }
    }
    const QImage after = settled(window);
    QVERIFY2(!after.isNull(), "the window's picture did not settle");
    const Difference d = compare(before, after);
    if (d.pixels) {
        const QString folder = qEnvironmentVariable("KIV_WINDOW_SHOTS", QDir::tempPath());
        before.save(folder + QStringLiteral("/before.png"));
        after.save(folder + QStringLiteral("/after.png"));
    }
    QVERIFY2(d.pixels == 0,
             qPrintable(QStringLiteral("%1 pixels changed, %2 black, %3 of the other window's")
                            .arg(d.pixels)
                            .arg(d.black)
                            .arg(d.foreign)));
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
}

void TestWindow::closes()
{
    // Qt's threaded software loop hung in about one close in eight.
    for (int i = 0; i < 60; ++i) {
        AppProcess app;
        startApp(app);
        const QStringList windows = Desktop::windowsOf(app.processId());
        QCOMPARE(windows.size(), 1);
        QTRY_VERIFY(Desktop::isViewable(windows.constFirst()));
        // Closes at different points of the first frames and reports.
        QTest::qWait(37 * (i % 8));
        Desktop::closeFromWindowManager(windows.constFirst());
        const int status = app.finish(2000);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("close %1: status %2").arg(i).arg(status)));
        if ((i + 1) % 10 == 0)
            qInfo("%d closes, each ended with status 0", i + 1);
    }
}

void TestWindow::icon()
{
    // A theme of one folder with our icon, found before the system's.
    QTemporaryDir data;
    const QString theme = data.path() + QStringLiteral("/icons/hicolor");
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/32x32/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                "[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(theme + QStringLiteral("/32x32/apps/kiv-gps.png")));
    AppProcess app;
    QProcessEnvironment env = app.processEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    app.setProcessEnvironment(env);
    startApp(app);
    const QStringList windows = Desktop::windowsOf(app.processId());
    QCOMPARE(windows.size(), 1);
    QTRY_VERIFY(Desktop::isViewable(windows.constFirst()));
    // Width and height lead the property's numbers.
    const auto property = [&windows] {
        return Desktop::run(QStringLiteral("xprop"),
                            { QStringLiteral("-notype"), QStringLiteral("-id"),
                              windows.constFirst(), QStringLiteral("32c"),
                              QStringLiteral("_NET_WM_ICON") })
            .trimmed();
    };
    // The window manager gives a window without an icon one of its own (48 × 48).
    QTRY_VERIFY_WITH_TIMEOUT(property().startsWith("_NET_WM_ICON = 32, 32,"), 5000);
    app.stop();
}

// A session with only WAYLAND_DISPLAY: the window Qt's Wayland plug-in
// shows draws what the X11 window draws, under the decorations, with no
// OpenGL driver mapped and nothing on standard error; a second start ends
// as on X11 (weston has no xdg-activation, nor has Qt 5.15's plug-in).
void TestWindow::wayland()
{
    Weston weston;
    QVERIFY2(weston.start(), qPrintable(weston.error()));
    QImage reference;
    {
        AppProcess x11;
        startApp(x11);
        const QStringList windows = Desktop::windowsOf(x11.processId());
        QCOMPARE(windows.size(), 1);
        QTRY_VERIFY(Desktop::isViewable(windows.constFirst()));
        QTRY_VERIFY_WITH_TIMEOUT(gpsd->received.contains("?WATCH={\"enable\":true"), 10000);
        reference = settled(windows.constFirst());
        QVERIFY2(!reference.isNull(), "the X11 window's picture did not settle");
        x11.stop();
    }

    AppProcess app;
    startApp(app, &weston);
    QPoint at(-1, -1);
    QImage screen;
    // Shown once the compositor holds the X11 picture, fix and sky included.
    for (QDeadlineTimer deadline(20000); at.x() < 0 && !deadline.hasExpired();) {
        QTest::qWait(250);
        screen = weston.screenshot();
        if (!screen.isNull())
            at = find(screen, reference);
    }
    if (at.x() < 0)
        screen.save(QDir::temp().filePath(QStringLiteral("kiv-wayland.png")));
    QVERIFY2(at.x() >= 0, "the Wayland window never showed the X11 window's picture");
    // Qt's decorations above it: a title bar of one colour, not the
    // desktop's pattern, left of the title.
    const int titleRow = at.y() - 12;
    QVERIFY(titleRow >= 0);
    const QRgb titleBar = screen.pixel(at.x() + 10, titleRow);
    for (int x = at.x() + 10; x < at.x() + 100; ++x)
        QVERIFY2(screen.pixel(x, titleRow) == titleBar, "no title bar above the window");

    const QByteArray maps = mappedFiles(app.processId());
    QVERIFY(!maps.isEmpty());
    QVERIFY2(!maps.contains("_dri.so") && !maps.contains("libLLVM"),
             "an OpenGL driver is mapped under the software renderer");

    AppProcess second;
    startApp(second, &weston);
    QCOMPARE(second.finish(), 255);
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
    QCOMPARE(app.readAllStandardError(), QByteArray());
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
