// Developer tool, not a test: shows the real window with a dozen scripted GPS
// and GLONASS satellites and saves screenshots of its states into a folder.
// Usage: kiv-ui-shots OUTDIR [unavailable]
#include "mainwindowfixture.h"
#include "scriptedpositioning.h"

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

    QList<QGeoSatelliteInfo> inView;
    QList<QGeoSatelliteInfo> inUse;
    const int strengths[] = { 5, 15, 25, 35, 45, 55, 65, 80, 95, 40, 28, 12 };
    for (int i = 0; i < 12; ++i) {
        const bool gps = i % 2 == 0;
        const QGeoSatelliteInfo info = scriptedSatellite(
            gps ? 2 + i : 65 + i, strengths[i],
            gps ? QGeoSatelliteInfo::GPS : QGeoSatelliteInfo::GLONASS, 20 + 5 * i, 30 * i + 7);
        inView << info;
        if (i % 3 != 2)
            inUse << info;
    }
    ScriptedPositioning::instance().emitInView(inView);
    ScriptedPositioning::instance().emitInUse(inUse);
    ScriptedPositioning::instance().emitPosition(
        QGeoPositionInfo(QGeoCoordinate(52.52, 13.405, 34), QDateTime::currentDateTimeUtc()));

    save(window, out + QStringLiteral("/landscape.png"));
    fixture.resize(QSize(500, 800));
    save(window, out + QStringLiteral("/portrait.png"));
    fixture.resize(QSize(500, 500));
    save(window, out + QStringLiteral("/minimum.png"));

    window->setVisibility(QWindow::FullScreen);
    // No window manager under Xvfb: give the window the screen ourselves.
    fixture.resize(window->screen()->size());
    save(window, out + QStringLiteral("/fullscreen.png"));

    QVariantMap message;
    message.insert(QStringLiteral("title"), QStringLiteral("Error!"));
    message.insert(QStringLiteral("message"),
                   QStringLiteral("The satellite backend closed the connection."));
    QMetaObject::invokeMethod(fixture.radarPage(), "showMessagePage",
                              Q_ARG(QVariant, QVariant(message)));
    save(window, out + QStringLiteral("/error.png"));

    // The other two pages, windowed again.
    window->setVisibility(QWindow::Windowed);
    fixture.resize(QSize(900, 600));
    QQuickItem *strip = fixture.item(QStringLiteral("chartList"));
    strip->setProperty("currentIndex", 1);
    QTest::qWait(700); // the strip's move
    save(window, out + QStringLiteral("/chart.png"));
    strip->setProperty("currentIndex", 2);
    QTest::qWait(700);
    save(window, out + QStringLiteral("/total.png"));
    // The satellite rows at the bottom of the totals page.
    if (QQuickItem *scroller = fixture.item(QStringLiteral("scroller"))) {
        QObject *flickable = scroller->property("contentItem").value<QObject *>();
        if (flickable)
            flickable->setProperty(
                "contentY", flickable->property("contentHeight").toReal() - scroller->height());
    }
    save(window, out + QStringLiteral("/list.png"));
    return 0;
}
