// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindowfixture.h"
#include "pagetestmain.h"
#include "positioningsystemmodel.h"
#include "qmlitems.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

// Drives the radar page inside the real main window: scripted satellite reports go in, and the
// resulting QML items are measured, read and, in the last tests, compared pixel by pixel. One
// window, loaded in initTestCase, serves all the tests, so satellites and window size carry over
// from one to the next; a test that depends on either sets it first. Reports reach the items
// through the models at once, but whatever depends on a finished layout or a drawn frame has to go
// through settle() first.
class TestRadar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest calls this after each data row, not just after each function, so the check runs close
    // to the row that caused a warning.
    void cleanup() { verifyNoQmlWarnings(); }
    void layout_data();
    void layout();
    void emptySky();
    void iconCentre_data();
    void iconCentre();
    void elevationDoesNotMove();
    void hostileSky_data();
    void hostileSky();
    void tintsAndLabels();
    void messagePage();
    void legendReadable_data();
    void legendReadable();
    void iconsDrawn();
    void softwarePicture();
    void repaintedRegion_data();
    void repaintedRegion();

private:
    void settle();
    QList<QQuickItem *> legendTexts() const;
    // The search starts at the radar page, so this works only once initTestCase has set radarPage.
    // Items outside the page, such as the notice in messagePage, are looked up through the fixture
    // itself.
    QQuickItem *item(const QString &id) const { return fixture->item(id, radarPage); }
    QList<QQuickItem *> satellites() const;
    QPointF centreInRadar(QQuickItem *satellite) const;
    QString text(const QString &id) const { return item(id)->property("text").toString(); }

    // Owned here, but released in cleanupTestCase, so that the window goes while the test run is
    // still on and not with the test object.
    std::unique_ptr<MainWindowFixture> fixture;
    // Borrowed from the fixture's window: valid from initTestCase until the fixture is reset, and
    // not to be deleted here.
    QQuickItem *radarPage = nullptr;
};

// A failure in here makes QtTest skip all the test functions, which is why they can use fixture
// and radarPage without checking them.
void TestRadar::initTestCase()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->load(QSize(700, 530)));
    // The testers listen to the models' signals for the rest of the run, so a wrong insert, remove
    // or change in a later test fails that test. Each one has its model as parent and is deleted
    // with it.
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *> {
             SatelliteModel::instance(), PositioningSystemModel::instance() })
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model);
    radarPage = fixture->radarPage();
    QVERIFY(radarPage);
}

void TestRadar::cleanupTestCase()
{
    fixture.reset();
}

// Finds the icon images and steps up to their parents, the items that carry both icon and label.
// The order of the search is kept; tintsAndLabels expects it to be the model's order.
QList<QQuickItem *> TestRadar::satellites() const
{
    QList<QQuickItem *> result;
    for (QQuickItem *image : fixture->items(QStringLiteral("satelliteImage"), radarPage))
        result.append(image->parentItem());
    return result;
}

// The result counts from the top left corner of the ring image, so the centre of the rings is
// (radius, radius) and not (0, 0).
QPointF TestRadar::centreInRadar(QQuickItem *satellite) const
{
    return satellite->mapToItem(item(QStringLiteral("radar")),
                                QPointF(satellite->width() / 2, satellite->height() / 2));
}

// The first two rows hold the boundary: landscape needs a page wider than it is high, so the
// square is still portrait and a single pixel more switches over.
void TestRadar::layout_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("square") << QSize(600, 600) << false;
    QTest::newRow("one pixel wider") << QSize(601, 600) << true;
    QTest::newRow("wide") << QSize(900, 500) << true;
    QTest::newRow("tall") << QSize(500, 800) << false;
}

// The legend takes a sixth of the page, on the left in landscape and at the bottom in portrait. A
// page of 900 x 500 has a legend of 150 x 500 and a plot of 750 x 500; one of 600 x 600 has a
// legend of 600 x 100 below a plot of 600 x 500.
void TestRadar::layout()
{
    QFETCH(QSize, page);
    QFETCH(bool, landscape);

    // The page area lies under the 30 pixel title bar.
    QVERIFY(fixture->resize(QSize(page.width(), page.height() + 30)));
    // Checked first, because every expected number below is worked out from the page's size.
    QCOMPARE(radarPage->size(), QSizeF(page));
    QCOMPARE(radarPage->property("landscapeMode").toBool(), landscape);

    const double w = page.width();
    const double h = page.height();
    QQuickItem *legendRec = item(QStringLiteral("legendRec"));
    QQuickItem *radarRec = item(QStringLiteral("radarRec"));
    QQuickItem *grid = item(QStringLiteral("legendGridLayout"));
    const QRectF legend(legendRec->position(), legendRec->size());
    const QRectF plot(radarRec->position(), radarRec->size());
    if (landscape) {
        QCOMPARE(legend, QRectF(0, 0, w / 6, h));
        QCOMPARE(plot, QRectF(w / 6, 0, w - w / 6, h));
    } else {
        QCOMPARE(legend, QRectF(0, h - h / 6, w, h / 6));
        QCOMPARE(plot, QRectF(0, 0, w, h - h / 6));
    }
    // Landscape stacks the counts and the three systems in one column; portrait puts the three
    // systems side by side in three columns under the counts.
    QCOMPARE(grid->property("rows").toInt(), landscape ? 4 : 3);
    QCOMPARE(grid->property("columns").toInt(), landscape ? 1 : 3);

    // Ring image: 90 % of the plot's smaller side, centred, rasterised at the full side.
    QQuickItem *radar = item(QStringLiteral("radar"));
    // Both examples, 750 x 500 and 600 x 500, have a smaller side of 500: rings 450 pixels wide,
    // from a picture rasterised at 500.
    const double side = qMin(plot.width(), plot.height());
    QCOMPARE(radar->width(), 0.9 * side);
    QCOMPARE(radar->height(), 0.9 * side);
    QCOMPARE(radar->mapToItem(radarPage, QPointF(radar->width() / 2, radar->height() / 2)),
             plot.center());
    QCOMPARE(radar->property("sourceSize").toSize(), QSizeF(side, side).toSize());

    // Counts label across the whole first row; systems one per row or side by side.
    QQuickItem *dataLabel = item(QStringLiteral("dataLabel"));
    // Layout is an attached property, so its name can be resolved only with a QML context whose
    // imports know it; the item's own context is passed for that.
    QCOMPARE(QQmlProperty(dataLabel, QStringLiteral("Layout.columnSpan"), qmlContext(dataLabel))
                 .read()
                 .toInt(),
             landscape ? 1 : 3);
    // The item called "space" lies inside a legend entry and serves as the handle to find it; its
    // parent is the entry that the grid places.
    const QList<QQuickItem *> entries = fixture->items(QStringLiteral("space"), radarPage);
    QCOMPARE(entries.size(), 3);
    for (int i = 0; i < entries.size(); ++i) {
        QQuickItem *entry = entries.at(i)->parentItem();
        QQmlContext *context = qmlContext(entries.at(i));
        // Row 0 belongs to the counts, so the systems begin in row 1: rows 1, 2 and 3 in
        // landscape, row 1 with columns 0, 1 and 2 in portrait.
        QCOMPARE(QQmlProperty(entry, QStringLiteral("Layout.row"), context).read().toInt(),
                 landscape ? 1 + i : 1);
        QCOMPARE(QQmlProperty(entry, QStringLiteral("Layout.column"), context).read().toInt(),
                 landscape ? 0 : i);
        // The label's own size: legendReadable.
        if (i > 0) {
            // The grid cells above are what was asked for; the positions here show that the layout
            // really followed, in the same order and without two entries in one place.
            const QQuickItem *previous = entries.at(i - 1)->parentItem();
            if (landscape) {
                QCOMPARE(entry->x(), previous->x());
                QVERIFY(entry->y() > previous->y());
            } else {
                QCOMPARE(entry->y(), previous->y());
                QVERIFY(entry->x() > previous->x());
            }
        }
        QVERIFY(entry->y() >= dataLabel->y() + dataLabel->height());
    }
}

// In view and in use are separate reports, so both have to be emptied to be rid of what an earlier
// test sent. The rings and the marker must stay without any satellite.
void TestRadar::emptySky()
{
    ScriptedPositioning::instance().emitInView({});
    ScriptedPositioning::instance().emitInUse({});
    QCOMPARE(satellites().size(), 0);
    QVERIFY(text(QStringLiteral("dataLabel")).contains(QLatin1String("In view: 0")));
    QVERIFY(text(QStringLiteral("dataLabel")).contains(QLatin1String("In use: 0")));

    QQuickItem *radar = item(QStringLiteral("radar"));
    QVERIFY(radar->isVisible());
    QCOMPARE(radar->property("status").toInt(), 1); // Image.Ready: the SVG plug-in is there
    QVERIFY(radar->property("paintedWidth").toDouble() > 0);

    // The pin's point touches the centre of the rings.
    QQuickItem *marker = item(QStringLiteral("positionImage"));
    QCOMPARE(marker->property("status").toInt(), 1);
    QCOMPARE(marker->size(), QSizeF(25, 25));
    // Anchors snap the centred marker to whole pixels.
    QVERIFY(qAbs(marker->x() + marker->width() / 2 - radar->width() / 2) <= 0.5);
    // The pin's tip is the bottom edge of its image, so that edge, not the middle, lies at half
    // the height of the rings.
    QCOMPARE(marker->y() + marker->height(), radar->height() / 2);
}

// Strength gives the distance, 1 - strength / 100 radii, and azimuth the direction, with 0 to the
// right. As y grows downwards, 90 points down: the offset is distance times (cos, sin). Strength
// 30 at 180 gives 0.7 times (-1, 0), and 45 at 45 gives 0.55 times 0.7071 on both axes.
void TestRadar::iconCentre_data()
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<double>("azimuth");
    // The expected centre, in radii from the centre of the rings.
    QTest::addColumn<QPointF>("offset");

    QTest::newRow("50 at 0: half way to the right") << 50 << 0.0 << QPointF(0.5, 0);
    QTest::newRow("0 at 270: top edge") << 0 << 270.0 << QPointF(0, -1);
    QTest::newRow("0 at 90: bottom edge") << 0 << 90.0 << QPointF(0, 1);
    QTest::newRow("100: centre") << 100 << 180.0 << QPointF(0, 0);
    QTest::newRow("30 at 180") << 30 << 180.0 << QPointF(-0.7, 0);
    // Off the scale: held at its ends. Unknown (-1) is the outer edge.
    QTest::newRow("-20: on the edge") << -20 << 0.0 << QPointF(1, 0);
    // With -1 taken as a number on the scale the icon would lie at 1.01 radii; the expected offset
    // is exactly 1.
    QTest::newRow("unknown: on the edge") << -1 << 180.0 << QPointF(-1, 0);
    QTest::newRow("150: centre") << 150 << 90.0 << QPointF(0, 0);
    // 810 is 2 * 360 + 90, so the icon belongs where 90 puts it, at the bottom edge.
    QTest::newRow("twice round and 90") << 0 << 810.0 << QPointF(0, 1);
    QTest::newRow("-90 is 270") << 0 << -90.0 << QPointF(0, -1);
    QTest::newRow("45 at 45") << 45 << 45.0 << QPointF(0.55 * M_SQRT1_2, 0.55 * M_SQRT1_2);
}

void TestRadar::iconCentre()
{
    QFETCH(int, strength);
    QFETCH(double, azimuth);
    QFETCH(QPointF, offset);

    // The arguments are identifier, strength, system, elevation and azimuth. Identifier and
    // elevation are the same in every row, so a difference comes from strength or azimuth.
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(7, strength, QGeoSatelliteInfo::GPS, 40, azimuth) });
    const QList<QQuickItem *> icons = satellites();
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.first()->size(), QSizeF(30, 30));

    // Taken from the ring image as it is now, so the rows hold at whatever size the test before
    // left the window.
    const double radius = item(QStringLiteral("radar"))->width() / 2;
    const QPointF expected = QPointF(radius, radius) + offset * radius;
    const QPointF actual = centreInRadar(icons.first());
    // An absolute tolerance, as sines and cosines are not exact: the cosine of 90 degrees comes
    // out as a tiny number and not as 0.
    QVERIFY2(qAbs(actual.x() - expected.x()) < 1e-6 && qAbs(actual.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("centre (%1, %2), expected (%3, %4)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

// The same satellite is reported twice, at 10 and then at 80 degrees of elevation, with strength
// and azimuth unchanged. The items are fetched anew after the second report, as the first ones
// need not have survived it.
void TestRadar::elevationDoesNotMove()
{
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(9, 35, QGeoSatelliteInfo::GPS, 10, 120) });
    const QPointF before = centreInRadar(satellites().first());
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(9, 35, QGeoSatelliteInfo::GPS, 80, 120) });
    QCOMPARE(centreInRadar(satellites().first()), before);
}

void TestRadar::hostileSky_data()
{
    QTest::addColumn<QSize>("window");
    // The title bar decides the layout here: a window of 500 x 500 leaves a page of 500 x 470,
    // which is landscape, and 30 pixels more make the page square, which is portrait.
    QTest::newRow("smallest, landscape") << QSize(500, 500);
    QTest::newRow("smallest, portrait") << QSize(500, 530);
    QTest::newRow("wide") << QSize(1400, 700);
    QTest::newRow("tall") << QSize(700, 1100);
}

// Every value a receiver should never send, in every numeric field, and each
// pair of them for strength and azimuth: every icon stays on the plot, away
// from the legend, and nothing drawn reaches into the legend.
void TestRadar::hostileSky()
{
    QFETCH(QSize, window);
    const double nan = qQNaN();
    const QList<double> values { 1e308, -1, 1000, nan, -1e308, qInf(), 0, 100 };
    // Converting NaN or a double beyond the range of int is undefined in C++, so NaN becomes 0 and
    // the rest is held at the limits first: 1e308 and infinity both end as the largest int.
    const auto toInt = [](double value) {
        if (qIsNaN(value))
            return 0;
        return int(qBound(double(std::numeric_limits<int>::min()), value,
                          double(std::numeric_limits<int>::max())));
    };
    QList<QGeoSatelliteInfo> sky;
    // Some identifiers come twice in these eight: NaN and 0 both give 0, and 1e308 and infinity
    // both give the largest int.
    for (double value : values) {
        // The same value everywhere.
        sky << scriptedSatellite(toInt(value), toInt(value), QGeoSatelliteInfo::GPS, value, value);
    }
    int id = 1;
    // Eight strengths by eight azimuths give 64 satellites, with identifiers 1 to 64. With the
    // eight above, the sky has 72.
    for (double strength : values) {
        for (double azimuth : values)
            sky << scriptedSatellite(id++, toInt(strength), QGeoSatelliteInfo::GLONASS, nan,
                                     azimuth);
    }
    ScriptedPositioning::instance().emitInView(sky);
    // With every satellite in use, the labels also carry their brackets and are at their longest.
    ScriptedPositioning::instance().emitInUse(sky);
    QVERIFY(fixture->resize(window));
    settle();

    QQuickItem *radarRec = item(QStringLiteral("radarRec"));
    QQuickItem *legendRec = item(QStringLiteral("legendRec"));
    // Icons, plot and legend have different parents, so their rectangles can be compared only in
    // scene coordinates.
    const QRectF plot = radarRec->mapRectToScene(QRectF(QPointF(), radarRec->size()));
    const QRectF legend = legendRec->mapRectToScene(QRectF(QPointF(), legendRec->size()));
    const QList<QQuickItem *> icons = satellites();
    // One icon for each reported satellite: those that share an identifier must not be merged, and
    // none may be dropped for its odd values.
    QCOMPARE(icons.size(), sky.size());
    for (QQuickItem *icon : icons) {
        const QRectF rect = icon->mapRectToScene(QRectF(QPointF(), icon->size()));
        const QString where = QStringLiteral("%1 at %2,%3")
                                  .arg(icon->childItems().at(1)->property("text").toString())
                                  .arg(rect.x())
                                  .arg(rect.y());
        // Comparisons with NaN are false, so the rectangle tests below mean something only for
        // finite coordinates; hence this comes first.
        QVERIFY2(qIsFinite(rect.x()) && qIsFinite(rect.y()), qPrintable(where));
        QVERIFY2(plot.contains(rect), qPrintable(where));
        QVERIFY2(!legend.intersects(rect), qPrintable(where));
        // Its label, as far as the plot lets it show.
        QQuickItem *label = icon->childItems().at(1);
        // The label hangs below its icon, so at the plot's lower edge it can reach out of the plot
        // although the icon does not. In portrait the legend lies right there. If the plot clips
        // its children, just the part inside it is drawn, and that part is what counts.
        QRectF drawn = label->mapRectToScene(QRectF(QPointF(), label->size()));
        if (radarRec->clip())
            drawn &= plot;
        QVERIFY2(!legend.intersects(drawn), qPrintable(where));
    }
}

void TestRadar::tintsAndLabels()
{
    ScriptedPositioning &positioning = ScriptedPositioning::instance();
    const QGeoSatelliteInfo gps = scriptedSatellite(12, 40, QGeoSatelliteInfo::GPS, 30, 10);
    const QGeoSatelliteInfo glonass
        = scriptedSatellite(70, 20, QGeoSatelliteInfo::GLONASS, 30, 200);
    const QGeoSatelliteInfo other
        = scriptedSatellite(150, 60, QGeoSatelliteInfo::Undefined, 30, 300);
    // Sent as 70, 12, 150, so that the order expected below can come only from sorting and not
    // from the report.
    positioning.emitInView({ glonass, gps, other });
    positioning.emitInUse({ gps });

    const QList<QQuickItem *> icons = satellites();
    QCOMPARE(icons.size(), 3);
    QStringList labels;
    QList<QColor> tints;
    for (QQuickItem *icon : icons) {
        const QList<QQuickItem *> children = icon->childItems();
        // The code below reaches the children by position: 0 is the icon and 1 the label. A third
        // child in the delegate would need changes here and in hostileSky.
        QCOMPARE(children.size(), 2); // icon, label
        tints << children.at(0)->property("tint").value<QColor>();
        QQuickItem *label = children.at(1);
        labels << label->property("text").toString();
        // Below the icon, as wide and half as high.
        QCOMPARE(QRectF(label->position(), label->size()), QRectF(0, 30, 30, 15));
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 15);
    }
    // Model order: by satellite identifier.
    QCOMPARE(labels,
             QStringList({ QStringLiteral("[12]"), QStringLiteral("70"), QStringLiteral("150") }));
    // In the same order as the labels: GPS blue, GLONASS red, everything else black.
    QCOMPARE(tints, QList<QColor>({ Qt::blue, Qt::red, Qt::black }));

    // In-use changes only touch the rows: the brackets follow.
    positioning.emitInUse({ glonass });
    labels.clear();
    // Only the satellite in use has changed, so order and number stay and the brackets move from
    // 12 to 70.
    for (QQuickItem *icon : satellites())
        labels << icon->childItems().at(1)->property("text").toString();
    QCOMPARE(labels,
             QStringList({ QStringLiteral("12"), QStringLiteral("[70]"), QStringLiteral("150") }));

    // Counts in both layouts, and one legend entry per system.
    positioning.emitInUse({ gps, glonass });
    // This window's page is 700 x 500, landscape, where the counts stand on two lines. The next
    // one's is 500 x 600, portrait, where two tabs put them on one line.
    QVERIFY(fixture->resize(QSize(700, 530)));
    QCOMPARE(text(QStringLiteral("dataLabel")), QStringLiteral("In view: 3\n In use: 2"));
    QVERIFY(fixture->resize(QSize(500, 630)));
    QCOMPARE(text(QStringLiteral("dataLabel")), QStringLiteral("In view: 3\t\t In use: 2"));
    QStringList legend;
    QList<QColor> swatches;
    // From "space" up to the entry: its last child is the label, and its second child holds the
    // tinted icon as its own last child. Both are reached by position, so the order of children in
    // the QML matters.
    for (QQuickItem *space : fixture->items(QStringLiteral("space"), radarPage)) {
        legend << space->parentItem()->childItems().last()->property("text").toString();
        swatches << space->parentItem()
                        ->childItems()
                        .at(1)
                        ->childItems()
                        .last()
                        ->property("tint")
                        .value<QColor>();
    }
    // "Other" has a count of 1 although its satellite is not in use: the numbers count what is in
    // view.
    QCOMPARE(legend,
             QStringList({ QStringLiteral("Other [1]"), QStringLiteral("GPS [1]"),
                           QStringLiteral("GLONASS [1]") }));
    QCOMPARE(swatches, QList<QColor>({ Qt::black, Qt::blue, Qt::red }));
}

// Calls the page's QML function the way C++ reaches it, by name and with the argument wrapped in a
// QVariant, and expects both texts to arrive unchanged in the notice.
void TestRadar::messagePage()
{
    QQuickItem *notice = fixture->item(QStringLiteral("errorNotice"));
    QVERIFY(notice);
    QVariantMap message;
    message.insert(QStringLiteral("title"), QStringLiteral("Error!"));
    message.insert(QStringLiteral("message"), QStringLiteral("Unknown error!"));
    QVERIFY(QMetaObject::invokeMethod(radarPage, "showMessagePage",
                                      Q_ARG(QVariant, QVariant(message))));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->property("title").toString(), QStringLiteral("Error!"));
    QCOMPARE(notice->property("message").toString(), QStringLiteral("Unknown error!"));
    // The window is shared, so a notice left open would lie over the page in the tests that follow
    // and in their pictures.
    QMetaObject::invokeMethod(notice, "hide");
}

// Waits for two whole frames. A failed wait returns from here alone: the failure is recorded, but
// the calling test goes on.
void TestRadar::settle()
{
    // The legend lays itself out before a frame, and again when texts wrap.
    for (int i = 0; i < 2; ++i) {
        // The spy has to exist before the frame is asked for, or a quick swap could be missed.
        // Without update() an unchanged scene draws no frame, and the wait would run into its
        // timeout.
        QSignalSpy swapped(fixture->window(), &QQuickWindow::frameSwapped);
        fixture->window()->update();
        QVERIFY(swapped.wait());
    }
}

// The counts come first and the systems after them, in the order of the legend. legendReadable
// relies on it when it pairs text i with icon i - 1.
QList<QQuickItem *> TestRadar::legendTexts() const
{
    QList<QQuickItem *> texts { item(QStringLiteral("dataLabel")) };
    for (QQuickItem *space : fixture->items(QStringLiteral("space"), radarPage))
        texts << space->parentItem()->childItems().last();
    return texts;
}

// Where a centred text's glyphs lie, in scene coordinates.
static QRectF paintedText(const QQuickItem *text)
{
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double bottom = text->property("bottomPadding").toDouble();
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    // The text is centred in what the padding leaves. In an item 100 wide with a left padding of
    // 10, a text of 40 starts at 10 + (90 - 40) / 2 = 35. One of 110 starts at 0 and ends at 110,
    // past the item, so a text too wide for its item shows up as such.
    return text->mapRectToScene(QRectF(left + (text->width() - left - right - width) / 2,
                                       top + (text->height() - top - bottom - height) / 2, width,
                                       height));
}

void TestRadar::legendReadable_data()
{
    // The size the window has before the one under test, so that the legend has to rearrange
    // itself on a resize and does not start out right.
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("satellites");
    // 1 the designed layout, 0 another one, -1 whichever fits.
    QTest::addColumn<int>("designed");

    // The smallest window's page is 500 x 470, landscape; 500 x 500 is the
    // smallest portrait page.
    for (int count : { 1, 12, 150 }) {
        QTest::addRow("500 x 470 landscape, %d", count)
            << QSize(800, 560) << QSize(500, 500) << count << 0;
        QTest::addRow("500 x 500 portrait, %d", count)
            << QSize(800, 560) << QSize(500, 530) << count << -1;
    }
    QTest::newRow("landscape between, 150") << QSize(500, 500) << QSize(800, 600) << 150 << -1;
    // This row and the next also change the orientation: from a square page to a wide one, then
    // from a wide page to a tall one.
    QTest::newRow("wide landscape, 150") << QSize(500, 530) << QSize(1400, 700) << 150 << 1;
    QTest::newRow("tall portrait, 150") << QSize(1400, 700) << QSize(900, 1100) << 150 << 1;
}

// Every legend text whole, unshrunk and inside the legend; the designed
// layout wherever its texts fit it.
void TestRadar::legendReadable()
{
    QFETCH(QSize, from);
    QFETCH(QSize, window);
    // This number hides the member function satellites() in here, just as the loop variable below
    // hides text().
    QFETCH(int, satellites);
    QFETCH(int, designed);

    const QList<QGeoSatelliteInfo> sky = scriptedSky(satellites);
    ScriptedPositioning::instance().emitInView(sky);
    ScriptedPositioning::instance().emitInUse(scriptedInUse(sky));
    QVERIFY(fixture->resize(from));
    // The first size has to be laid out and drawn, or the second resize would simply replace it
    // and the change from one to the other would go untested.
    settle();
    QVERIFY(fixture->resize(window));
    settle();

    const bool landscape = radarPage->property("landscapeMode").toBool();
    const double w = radarPage->width();
    QQuickItem *legendRec = item(QStringLiteral("legendRec"));
    const QRectF legend = legendRec->mapRectToScene(QRectF(QPointF(), legendRec->size()));
    const QList<QQuickItem *> texts = legendTexts();
    QCOMPARE(texts.size(), 4);
    QList<QRectF> painted;
    for (QQuickItem *text : texts) {
        const QString what = text->property("text").toString();
        // Drawn at its own font's size, at least 10 pixels: not shrunk to fit.
        const QFont font = text->property("font").value<QFont>();
        // QFontInfo tells the size of the font really used, which can differ from the one asked
        // for.
        QVERIFY2(QFontInfo(font).pixelSize() >= 10, qPrintable(what));
        // A Text that shrinks to fit keeps its font property and draws smaller, so the font alone
        // would not tell. Two lines of a font 15 pixels high must take at least 29.5 pixels; the
        // half pixel is for rounding.
        QVERIFY2(text->property("contentHeight").toDouble()
                     >= text->property("lineCount").toInt() * QFontMetricsF(font).height() - 0.5,
                 qPrintable(what));
        QVERIFY2(!text->property("truncated").toBool(), qPrintable(what));
        const QRectF rect = paintedText(text);
        // The slack of a hundredth takes up rounding: a sixth of 500 pixels is not a whole number.
        QVERIFY2(legend.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(what)
                                .arg(rect.x())
                                .arg(rect.y())
                                .arg(rect.width())
                                .arg(rect.height())));
        painted << rect;
    }
    QVERIFY(texts.first()->property("text").toString().contains(
        QStringLiteral("In view: %1").arg(satellites)));

    // Nothing on top of anything else.
    QList<QRectF> icons;
    for (QQuickItem *icon : fixture->items(QStringLiteral("legendSatelliteImage"), radarPage)) {
        icons << icon->mapRectToScene(QRectF(QPointF(), icon->size()));
        QVERIFY(legend.contains(icons.last()));
    }
    // Each pair of texts is compared once, and each text with every icon; that includes the
    // counts, which have no icon of their own.
    for (int i = 0; i < painted.size(); ++i) {
        for (int j = i + 1; j < painted.size(); ++j)
            QVERIFY2(!painted.at(i).intersects(painted.at(j)), qPrintable(QString::number(i)));
        for (const QRectF &icon : qAsConst(icons))
            QVERIFY2(!painted.at(i).intersects(icon), qPrintable(QString::number(i)));
    }

    // The designed layout exactly, wherever every entry fits on one line beside its icon.
    const double besideWidth = landscape ? w / 6 - 30 : w / 3 - 40;
    bool fits = true;
    for (QQuickItem *label : texts.mid(1)) {
        // The width the text would take on one line, without its padding. At 1400 pixels in
        // landscape the space beside the icon is 1400 / 6 - 30 = 203.3, and the text may take
        // 193.3 of it; at 500 pixels it is 53.3, and 43.3.
        const double natural = label->implicitWidth() - label->property("leftPadding").toDouble()
            - label->property("rightPadding").toDouble();
        // One entry that is too long is enough to change the layout of all three.
        fits = fits && natural <= besideWidth - 10;
    }
    // Rows with -1 leave the choice open, as it depends on the widths of the font at hand; the
    // checks below then follow what was measured.
    if (designed >= 0)
        QCOMPARE(fits, bool(designed));
    for (int i = 1; i < texts.size(); ++i) {
        QQuickItem *label = texts.at(i);
        const QRectF icon = icons.at(i - 1);
        const QRectF box = label->mapRectToScene(QRectF(QPointF(), label->size()));
        // Three outcomes: the designed layout to the pixel, with the text in a box 30 high beside
        // its icon; in landscape the text under the icon; in portrait still beside it, on up to
        // two lines.
        if (fits) {
            QCOMPARE(label->width(), besideWidth);
            QCOMPARE(label->height(), 30.0);
            QCOMPARE(label->property("lineCount").toInt(), 1);
            QCOMPARE(box.left(), icon.right());
            QCOMPARE(box.top(), icon.top());
        } else if (landscape) {
            // Under the icon, centred on it.
            QVERIFY(box.top() >= icon.bottom());
            QVERIFY(qAbs(painted.at(i).center().x() - icon.center().x()) <= 0.5);
        } else {
            // Beside it, the count under the name where the line is too long.
            QCOMPARE(box.left(), icon.right());
            QVERIFY(label->property("lineCount").toInt() <= 2);
        }
    }
}

void TestRadar::iconsDrawn()
{
    QVERIFY(fixture->resize(QSize(700, 530)));
    // Strengths and directions are chosen to keep the three icons apart, right, left and below the
    // centre, so that none covers another one's pixels.
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(3, 50, QGeoSatelliteInfo::GPS, 30, 0),
          scriptedSatellite(70, 50, QGeoSatelliteInfo::GLONASS, 30, 180),
          scriptedSatellite(150, 20, QGeoSatelliteInfo::Undefined, 30, 90) });
    settle();
    const QImage frame = fixture->window()->grabWindow();

    // Each icon in its tint's colour.
    QList<QQuickItem *> images = fixture->items(QStringLiteral("satelliteImage"), radarPage);
    images += fixture->items(QStringLiteral("legendSatelliteImage"), radarPage);
    // Three icons on the plot and three in the legend.
    QCOMPARE(images.size(), 6);
    for (QQuickItem *image : qAsConst(images)) {
        const QColor tint = image->property("tint").value<QColor>();
        // Scene coordinates serve as pixel positions in the picture, which holds at a device pixel
        // ratio of 1.
        const QRect rect = image->mapRectToScene(QRectF(QPointF(), image->size())).toRect();
        int inColour = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = frame.pixelColor(x, y);
                // The differences of the three channels are added up: against pure red, (240, 20,
                // 20) is 15 + 20 + 20 = 55 away and counts. Pixels at the edges, blended with the
                // background, mostly fall out.
                if (qAbs(pixel.red() - tint.red()) + qAbs(pixel.green() - tint.green())
                        + qAbs(pixel.blue() - tint.blue())
                    < 60)
                    ++inColour;
            }
        }
        // Forty pixels are far fewer than a filled icon has, but more than stray ones would give,
        // so the shape of the icon is left open.
        QVERIFY2(inColour >= 40,
                 qPrintable(QStringLiteral("%1 pixels of %2").arg(inColour).arg(tint.name())));
    }
}

// The software renderer's picture of a fixed sky, kept as a reference for the
// icons' tint and their scaling to the size they are shown at.
void TestRadar::softwarePicture()
{
    if (fixture->window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        QSKIP("the reference picture is the software renderer's");
    QVERIFY(fixture->resize(QSize(700, 530)));
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(3, 80, QGeoSatelliteInfo::GPS, 60, 30),
          scriptedSatellite(12, 35, QGeoSatelliteInfo::GPS, 20, 140),
          scriptedSatellite(70, 50, QGeoSatelliteInfo::GLONASS, 45, 200),
          scriptedSatellite(84, 10, QGeoSatelliteInfo::GLONASS, 5, 300),
          scriptedSatellite(150, 25, QGeoSatelliteInfo::Undefined, 30, 90) });
    ScriptedPositioning::instance().emitInUse(
        { scriptedSatellite(3, 80, QGeoSatelliteInfo::GPS, 60, 30),
          scriptedSatellite(70, 50, QGeoSatelliteInfo::GLONASS, 45, 200) });
    settle();
    // The page alone: the page titles' bar may still be sliding from an earlier case.
    const QRect page = radarPage->mapRectToScene(QRectF(QPointF(), radarPage->size())).toRect();
    // Both pictures are brought to the same format, so that only the colours are compared and not
    // how they are stored.
    const QImage frame
        = fixture->window()->grabWindow().copy(page).convertToFormat(QImage::Format_RGB32);

    const QString reference
        = qEnvironmentVariable("KIV_SOURCE_DIR") + QStringLiteral("/tests/data/radar-software.png");
    // A missing or unreadable file gives an empty image, whose size cannot match, so the test then
    // fails below and saves its own picture.
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    int maxDifference = 0;
    // With different sizes the loops would read outside one of the pictures; the size alone is
    // then reason enough to fail.
    if (expected.size() == frame.size()) {
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb a = frame.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                // The largest difference of any channel: (10, 20, 30) against (12, 20, 40) gives
                // 10, which is above 8, so the pixel counts as different.
                const int difference
                    = std::max({ qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                 qAbs(qBlue(a) - qBlue(b)) });
                maxDifference = std::max(maxDifference, difference);
                // A level or two is the glyph rasteriser's; a tint gone wrong is more.
                if (difference > 8)
                    ++differing;
            }
        }
    }
    // Up to 20 pixels may differ by more than that before the test fails.
    if (expected.size() != frame.size() || differing > 20) {
        // Written beside the reference under another name, so the two can be compared and the
        // reference stays as it is.
        const QString got
            = QString(reference).replace(QStringLiteral(".png"), QStringLiteral(".got.png"));
        frame.save(got);
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ by up to %2 from %3 (size %4x%5); "
                                        "the picture drawn is in %6")
                             .arg(differing)
                             .arg(maxDifference)
                             .arg(reference)
                             .arg(expected.width())
                             .arg(expected.height())
                             .arg(got)));
    }
}

namespace {

// What the software renderer flushed in its frames, from its own debug lines
// ("render QRegion(…) …").
class FlushedRegions
{
public:
    // Turns the renderer's debug lines on and takes over the message handler. s_current has to be
    // set before the handler is installed, since handle() uses it for the first message that
    // arrives.
    FlushedRegions()
    {
        QLoggingCategory::setFilterRules(QLatin1String(category) + QLatin1String(".debug=true"));
        s_current = this;
        m_previous = qInstallMessageHandler(&FlushedRegions::handle);
    }
    // Undone in the opposite order: the handler goes first, so that no message can reach handle()
    // once s_current is null. The category is then switched off again, whatever it was before.
    ~FlushedRegions()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
        QLoggingCategory::setFilterRules(QLatin1String(category) + QLatin1String(".debug=false"));
    }

    QStringList regions;

private:
    static constexpr const char *category = "qt.scenegraph.softwarecontext.renderer";

    // Qt takes a plain function as handler, without an object, so this is static and finds its
    // object through s_current. That allows one FlushedRegions at a time.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg && qstrcmp(context.category, category) == 0) {
            // Of this category the "render" lines are kept and the other debug lines dropped, to
            // keep them out of the test's output.
            if (text.startsWith(QLatin1String("render ")))
                s_current->regions << text;
            return;
        }
        // Everything else goes on to the handler that was there before, so warnings and test
        // output are treated as usual in the meantime.
        s_current->m_previous(type, context, text);
    }

    static FlushedRegions *s_current;
    QtMessageHandler m_previous = nullptr;
};

FlushedRegions *FlushedRegions::s_current = nullptr;

} // namespace

// A report that moves many satellites repaints the plot as one rectangle; one
// that moves a few leaves the renderer its small ones.
void TestRadar::repaintedRegion_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("whole");
    QTest::newRow("all 40 move") << 40 << true;
    QTest::newRow("2 of 40 move") << 2 << false;
}

// Lets one report move some of 40 satellites, reads from the renderer's debug line which part of
// the window it repainted, and then compares the screen with a full repaint.
void TestRadar::repaintedRegion()
{
    QFETCH(int, moved);
    QFETCH(bool, whole);
    if (fixture->window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        QSKIP("other renderers repaint the whole window in every frame");
    QVERIFY(fixture->resize(QSize(700, 530)));
    // Strength rises from 12 to 90 and azimuth from 9 to 360, which spreads the icons along a
    // spiral. The first ones, as many as asked for, are turned by 4 degrees more: satellite 1 goes
    // from 9 to 13.
    const auto sky = [](int shifted) {
        QList<QGeoSatelliteInfo> result;
        for (int id = 1; id <= 40; ++id) {
            result << scriptedSatellite(id, 10 + 2 * id, QGeoSatelliteInfo::GPS, 30,
                                        9 * id + (id <= shifted ? 4 : 0));
        }
        return result;
    };
    ScriptedPositioning::instance().emitInView(sky(0));
    // The starting picture has to be on the screen already, or the next frame would repaint more
    // than what the report moved.
    settle();

    // The spy and the collector both come before the report, so that its frame cannot slip by
    // unseen.
    QSignalSpy swapped(fixture->window(), &QQuickWindow::frameSwapped);
    FlushedRegions flushed;
    ScriptedPositioning::instance().emitInView(sky(moved));
    QVERIFY(swapped.wait());
    // The whole report must arrive in a single frame; spread over several, the first region would
    // not tell the full story.
    QCOMPARE(flushed.regions.size(), 1);

    QQuickItem *radarRec = item(QStringLiteral("radarRec"));
    QQuickItem *area = item(QStringLiteral("plotRepaint"));
    // Rounded outwards to whole pixels, as the renderer's regions are in whole pixels and a part
    // of one must not be lost.
    const QRect page
        = radarRec->mapRectToScene(QRectF(QPointF(), radarRec->size())).toAlignedRect();
    const QRect plot = area->mapRectToScene(QRectF(QPointF(), area->size())).toAlignedRect() & page;
    // "QRegion(x,y wxh)" for one rectangle, "QRegion(size=n, bounds=(…) - [(…), …])" for
    // several. Only the plot's page counts: the title bar may still be sliding.
    const QString text = flushed.regions.first();
    const QRegularExpression rect(QStringLiteral("(\\d+),(\\d+) (\\d+)x(\\d+)"));
    QRegion region;
    auto match = rect.globalMatch(text);
    // The bounds match the pattern as well. Added to the region they would fill it up to one
    // rectangle, and many small repaints would look like one big one.
    if (text.contains(QLatin1String("size=")))
        match.next(); // the bounds
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        region += QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                        m.captured(4).toInt());
    }
    region &= page;
    QVERIFY2(!region.isEmpty(), qPrintable(text));
    // Works both ways: with 40 moved the region must be exactly the plot, and with 2 moved it must
    // be anything but that.
    QVERIFY2((region == QRegion(plot)) == whole, qPrintable(text));
    // Several rectangles show that the moved icons were repainted by themselves and not joined
    // into one larger area.
    if (!whole)
        QVERIFY2(region.rectCount() > 1, qPrintable(text));

    // Either way the screen shows what a full repaint draws.
    QQuickWindow *window = fixture->window();
    // Reads back what is on the screen, put together from partial repaints. It comes before
    // grabWindow() on the window, which draws the scene anew and would no longer show what a
    // partial repaint had left behind.
    const QImage shown = window->screen()
                             ->grabWindow(window->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(page);
    const QImage drawn = window->grabWindow().convertToFormat(QImage::Format_RGB32).copy(page);
    QCOMPARE(shown.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != drawn.pixel(x, y);
    }
    // No tolerance here: both pictures come from the same renderer and the same scene, so one
    // pixel off means that a stale part was left on the screen.
    QCOMPARE(differing, 0);
}

// The two names are the tests that skip themselves unless the scene graph draws in software. They
// are plain strings, so renaming such a test means changing its name here too.
KIV_PAGE_TEST_MAIN(TestRadar, QStringLiteral("softwarePicture"), QStringLiteral("repaintedRegion"))
#include "tst_radar.moc"
