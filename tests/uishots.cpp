// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Developer tool, not a test: shows the real window with scripted GPS and
// GLONASS satellites and saves screenshots of its states into a folder.
// Usage: kiv-ui-shots OUTDIR [unavailable]
// Under QT_QUICK_BACKEND=software it shows what the software renderer draws.
#include "mainwindowfixture.h"
#include "scriptedpositioning.h"
#include "startup.h"

#include <QApplication>
#include <QGeoPositionInfo>
#include <QScreen>
#include <QtTest>

namespace {

void save(QQuickWindow *window, const QString &path)
{
    QTest::qWait(800); // let animations and image loads settle
    window->grabWindow().save(path);
    qInfo("%s", qPrintable(path));
}

void showSky(int count)
{
    const QList<QGeoSatelliteInfo> sky = scriptedSky(count);
    ScriptedPositioning::instance().emitInView(sky);
    ScriptedPositioning::instance().emitInUse(scriptedInUse(sky));
}

void showPage(MainWindowFixture &fixture, int index)
{
    fixture.item(QStringLiteral("chartList"))->setProperty("currentIndex", index);
    QTest::qWait(700); // the strip's move
}

} // namespace

int main(int argc, char *argv[])
{
    // The scripted positioning plug-in only serves test processes.
    qputenv("QT_QTESTLIB_RUNNING", "1");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const QString out = args.at(1);
    const bool unavailable = args.contains(QStringLiteral("unavailable"));
    ScriptedPositioning::instance().satelliteSourceAvailable = !unavailable;

    MainWindowFixture fixture;
    if (!fixture.load(QSize(900, 600)))
        return 1;
    QQuickWindow *window = fixture.window();

    if (unavailable) {
        save(window, out + QStringLiteral("/unavailable.png"));
        return 0;
    }

    showSky(12);
    ScriptedPositioning::instance().emitPosition(
        QGeoPositionInfo(QGeoCoordinate(52.52, 13.405, 34), QDateTime::currentDateTimeUtc()));

    save(window, out + QStringLiteral("/landscape.png"));
    fixture.resize(QSize(500, 800));
    save(window, out + QStringLiteral("/portrait.png"));

    // The legend in the smallest window, in both layouts: 500 x 470 is the
    // page of the 500 x 500 window, and 500 x 500 the smallest portrait page.
    for (int count : { 1, 12, 150 }) {
        showSky(count);
        fixture.resize(QSize(500, 500));
        save(window, out + QStringLiteral("/minimum-landscape-%1.png").arg(count));
        fixture.resize(QSize(500, 530));
        save(window, out + QStringLiteral("/minimum-portrait-%1.png").arg(count));
    }
    showSky(12);

    window->setVisibility(QWindow::FullScreen);
    // No window manager under Xvfb: give the window the screen ourselves.
    fixture.resize(window->screen()->size());
    save(window, out + QStringLiteral("/fullscreen.png"));

    // The other two pages, windowed again.
    window->setVisibility(QWindow::Windowed);
    fixture.resize(QSize(900, 600));
    showPage(fixture, 1);
    save(window, out + QStringLiteral("/chart.png"));
    showPage(fixture, 2);
    save(window, out + QStringLiteral("/total.png"));
    // The satellite rows at the bottom of the totals page.
    QObject *flickable = nullptr;
    if (QQuickItem *scroller = fixture.item(QStringLiteral("scroller")))
        flickable = scroller->property("contentItem").value<QObject *>();
    if (flickable)
        flickable->setProperty("contentY",
                               flickable->property("contentHeight").toReal()
                                   - fixture.item(QStringLiteral("scroller"))->height());
    save(window, out + QStringLiteral("/list.png"));
    if (flickable)
        flickable->setProperty("contentY", 0);

    // A source error over each page, until the next report.
    ScriptedPositioning::instance().emitError(QGeoSatelliteInfoSource::ClosedError);
    const char *const pages[] = { "radar", "chart", "total" };
    for (int page = 0; page < 3; ++page) {
        showPage(fixture, page);
        save(window, out + QStringLiteral("/error-%1.png").arg(QLatin1String(pages[page])));
    }
    return 0;
}
