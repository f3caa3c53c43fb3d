// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qmlitems.h"
#include "satelliteproxymodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The signal chart in a page-sized host window, fed by the scripted source.
class TestChartPage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs private slots in the order declared here. initTestCase() runs once, init() and
    // cleanup() around every data row, and a slot ending in _data only fills the rows for its
    // namesake.
    void initTestCase();
    void init();
    void cleanup();
    void frameAtPageSize_data();
    void frameAtPageSize();
    void barGeometry_data();
    void barGeometry();
    void barsInProxyOrder();
    void unknownStrength();
    void identifiersFitTheirBars();
    void barColourFollowsUse_data();
    void barColourFollowsUse();
    void flickableOnlyWhenOverflowing_data();
    void flickableOnlyWhenOverflowing();
    void scrollAcrossReports_data();
    void scrollAcrossReports();
    void textsAndColours_data();
    void textsAndColours();

private:
    void resizePage(int width, int height);
    void showSatellites(const QList<QGeoSatelliteInfo> &infos);
    QList<QQuickItem *> bars();
    double plotHeight();

    // Found once in initTestCase() and shared by all tests, so whatever a test changes stays
    // changed unless init() resets it.
    QQmlApplicationEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *page = nullptr;
    QQuickItem *chart = nullptr;
    QQuickItem *barList = nullptr;
};

// Centring anchors snap to whole pixels, so allow half a pixel.
static bool near(double actual, double expected)
{
    // The extra 0.01 absorbs rounding in the doubles, so a difference of exactly half a pixel
    // still passes.
    return qAbs(actual - expected) <= 0.51;
}

// On failure QVERIFY2 returns from the function that uses the macro, so that function has to
// return void. It expands to a single statement, which is why barGeometry() can put it unbraced
// before an else. The arguments are evaluated more than once and should have no side effects.
#define COMPARE_NEAR(actual, expected)                                                             \
    QVERIFY2(near(actual, expected),                                                               \
             qPrintable(QStringLiteral("%1 is %2, expected %3")                                    \
                            .arg(QLatin1String(#actual))                                           \
                            .arg(actual)                                                           \
                            .arg(expected)))

void TestChartPage::initTestCase()
{
    engine = new QQmlApplicationEngine(this);
    window = loadHostScene(engine, QStringLiteral("ChartHost"));
    QVERIFY(window);
    // The tester stays attached to the shared proxy for the whole run, so every report a later
    // test sends also checks the model's signals and indexes, and a breach fails the test then
    // running.
    new QAbstractItemModelTester(SatelliteProxyModel::instance(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, this);

    page = itemById(window, QStringLiteral("page"));
    chart = itemById(window, QStringLiteral("chart"));
    QVERIFY(page && chart);
    // The bar list is recognised by its type among the chart's direct children. With a second list
    // view there, the last one would be taken.
    const QList<QQuickItem *> children = chart->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickListView"))
            barList = child;
    }
    QVERIFY(barList);
}

// Runs before every row: the small page, nothing in use and nothing in view. Tests that don't call
// resizePage() rely on the width of 500 set here.
void TestChartPage::init()
{
    resizePage(500, 470);
    ScriptedPositioning::instance().emitInUse({});
    showSatellites({});
}

// Runs after every data row, not once per function, so QML warnings are looked for while the row
// just run is still the current one.
void TestChartPage::cleanup()
{
    verifyNoQmlWarnings();
}

// A resize reaches the QML items through the event loop. QTRY_COMPARE keeps that loop running
// until the page has followed; geometry read earlier could still belong to the old size.
void TestChartPage::resizePage(int width, int height)
{
    window->resize(width, height);
    QTRY_COMPARE(page->width(), qreal(width));
    QTRY_COMPARE(page->height(), qreal(height));
}

void TestChartPage::showSatellites(const QList<QGeoSatelliteInfo> &infos)
{
    ScriptedPositioning::instance().emitInView(infos);
    // The list view would otherwise lay out its delegates at the next polish, and bars() would
    // find old or missing ones. The call goes by name because the view's C++ class is not public
    // in Qt.
    QMetaObject::invokeMethod(barList, "forceLayout");
}

// The bar delegates in model order.
QList<QQuickItem *> TestChartPage::bars()
{
    QList<QQuickItem *> delegates;
    const int count = barList->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        // Starts as null for every row, and itemAtIndex gives null for a row that has no delegate
        // at the moment. Such rows stay in the result as null entries, so a position in the list
        // is still the model row; scrollAcrossReports() needs both.
        QQuickItem *delegate = nullptr;
        QMetaObject::invokeMethod(barList, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, delegate),
                                  Q_ARG(int, i));
        delegates << delegate;
    }
    return delegates;
}

// From the top of the y axis down to the top edge of the x axis.
double TestChartPage::plotHeight()
{
    // Measured from the items, so it follows the page size. On the 500 x 470 page the y axis
    // starts at 101 and the x axis at 397, which gives 296.
    return sceneRect(itemById(chart, QStringLiteral("xRect"))).top()
        - sceneRect(itemById(chart, QStringLiteral("yRect"))).top();
}

// Two sizes tell proportional measures from fixed ones: the left margin grows from 50 to 128 px,
// while the strip has to stay 30 px high.
void TestChartPage::frameAtPageSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("small") << 500 << 470;
    QTest::newRow("large") << 1280 << 994;
}

void TestChartPage::frameAtPageSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    resizePage(width, height);

    // Caption, strip and chart area share the left edge; strip and chart the right.
    const QRectF legend = sceneRect(itemById(page, QStringLiteral("legend")));
    const QRectF caption = sceneRect(itemById(page, QStringLiteral("legendLabel")));
    const QRectF area = sceneRect(chart);
    COMPARE_NEAR(legend.left(), 0.1 * width);
    COMPARE_NEAR(legend.right(), 0.9 * width);
    COMPARE_NEAR(area.left(), 0.1 * width);
    COMPARE_NEAR(area.right(), 0.9 * width);
    COMPARE_NEAR(caption.left(), 0.1 * width);
    COMPARE_NEAR(caption.top(), 0.0);
    COMPARE_NEAR(legend.top(), caption.bottom());
    COMPARE_NEAR(legend.height(), 30.0);
    COMPARE_NEAR(area.top(), 60.0);
    COMPARE_NEAR(area.height(), height - 60.0);

    // The strip: the five bands side by side, filling it, in table order.
    const QList<QObject *> bands = objectsById(page, QStringLiteral("legendSubRect"));
    QCOMPARE(bands.size(), 5);
    const QList<QColor> colours = { "#ff5555", "#ffb254", "#ffff33", "#88ff88", "#55ff55" };
    // Each band's share of the 0 to 100 scale: 0-10, 10-20, 20-30, 30-50 and 50-100. On a 400 px
    // strip they are 40, 40, 40, 80 and 200 px wide.
    const QList<double> fractions = { 0.1, 0.1, 0.1, 0.2, 0.5 };
    double left = legend.left();
    for (int i = 0; i < bands.size(); ++i) {
        const QRectF band = sceneRect(qobject_cast<QQuickItem *>(bands.at(i)));
        COMPARE_NEAR(band.left(), left);
        COMPARE_NEAR(band.width(), legend.width() * fractions.at(i));
        QCOMPARE(bands.at(i)->property("color").value<QColor>(), colours.at(i));
        // The next band is compared with the real end of this one, so a gap or an overlap shows
        // where it occurs and rounding does not add up along the strip.
        left = band.right();
    }

    // The axes cross 30 px from the y axis' lower end and the x axis' left end.
    const QRectF xAxis = sceneRect(itemById(chart, QStringLiteral("xRect")));
    const QRectF yAxis = sceneRect(itemById(chart, QStringLiteral("yRect")));
    COMPARE_NEAR(yAxis.left(), area.left());
    COMPARE_NEAR(yAxis.height(), 0.8 * area.height());
    COMPARE_NEAR(yAxis.top(), area.top() + 0.1 * area.height());
    COMPARE_NEAR(xAxis.left(), yAxis.left() - 30);
    COMPARE_NEAR(xAxis.right(), area.right());
    COMPARE_NEAR(xAxis.bottom(), yAxis.bottom() - 30);
    const double p = plotHeight();
    // The y axis takes 0.8 of the chart area. The 30 px below the crossing and the 2 px thickness
    // of the x axis come off it: 0.8 * 410 - 32 = 296 on the small page.
    COMPARE_NEAR(p, 0.8 * (height - 60) - 32);

    // Grid lines at the band boundaries 50, 30, 20 and 10, labelled left of the axis.
    const QList<QObject *> lines = objectsById(chart, QStringLiteral("sline"));
    QCOMPARE(lines.size(), 4);
    // The line for strength s lies (100 - s) / 100 of the plot height below the top, so 30 gives
    // 0.7. On the small page the line for 50 is 148 px down.
    const QList<double> depths = { 0.5, 0.7, 0.8, 0.9 };
    const QList<int> labels = { 50, 30, 20, 10 };
    for (int i = 0; i < lines.size(); ++i) {
        auto *line = qobject_cast<QQuickItem *>(lines.at(i));
        const QRectF rect = sceneRect(line);
        COMPARE_NEAR(rect.bottom() - yAxis.top(), depths.at(i) * p);
        COMPARE_NEAR(rect.left(), yAxis.right());
        COMPARE_NEAR(rect.right(), area.right());
        // The label is found by position, as the second child of the item that holds the line.
        // textsAndColours() does the same, so reordering those children in the QML breaks both.
        QQuickItem *label = line->parentItem()->childItems().at(1);
        QCOMPARE(label->property("text").toString(), QString::number(labels.at(i)));
        const QRectF labelRect = sceneRect(label);
        COMPARE_NEAR(labelRect.center().y(), rect.center().y());
        COMPARE_NEAR(labelRect.right(), yAxis.right() - 10);
    }
}

// The rows cover an empty bar, a middling one, one that exactly fills the plot and one that is too
// tall for it.
void TestChartPage::barGeometry_data()
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<bool>("valueAboveBar"); // or held at the list's top
    QTest::newRow("0") << 0 << true;
    QTest::newRow("50") << 50 << true;
    QTest::newRow("100") << 100 << false;
    QTest::newRow("120, cut off") << 120 << false;
}

void TestChartPage::barGeometry()
{
    QFETCH(int, strength);
    QFETCH(bool, valueAboveBar);
    showSatellites({ scriptedSatellite(5, strength) });
    const QList<QQuickItem *> delegates = bars();
    QCOMPARE(delegates.size(), 1);
    QQuickItem *delegate = delegates.first();
    QVERIFY(delegate);
    QQuickItem *bar = itemById(delegate, QStringLiteral("satRect"));
    QQuickItem *id = itemById(delegate, QStringLiteral("satIdLabel"));
    // Taken by position as the delegate's second child; unknownStrength() counts on the same
    // order.
    QQuickItem *value = delegate->childItems().at(1);
    QCOMPARE(value->property("text").toString(), QString::number(strength));
    QCOMPARE(id->property("text").toString(), QStringLiteral("5"));

    const double p = plotHeight();
    const QRectF xAxis = sceneRect(itemById(chart, QStringLiteral("xRect")));
    const QRectF yAxis = sceneRect(itemById(chart, QStringLiteral("yRect")));
    const QRectF barRect = sceneRect(bar);
    // A strength is a percentage of the plot height: with 296 px, 50 gives 148 px and 120 gives
    // 355.2 px. The height itself is not capped at 100.
    COMPARE_NEAR(barRect.height(), p * strength / 100);
    COMPARE_NEAR(barRect.bottom(), xAxis.top());
    COMPARE_NEAR(sceneRect(id).top(), xAxis.top());
    COMPARE_NEAR(barRect.left(), yAxis.right() + 10);
    COMPARE_NEAR(barRect.width(), 20.0);

    // The value sits on the bar but never above the list's top.
    const QRectF valueRect = sceneRect(value);
    COMPARE_NEAR(valueRect.center().x(), barRect.center().x());
    // At 100 and more the bar reaches the list's top and leaves no room above it, so the value
    // stays at y 0 and overlaps the bar.
    if (valueAboveBar)
        COMPARE_NEAR(valueRect.bottom(), barRect.top());
    else
        COMPARE_NEAR(value->y(), 0.0);

    // The list ends at the top of the y axis and cuts taller bars off there.
    const QRectF listRect = sceneRect(barList);
    COMPARE_NEAR(listRect.top(), yAxis.top());
    QVERIFY(barList->clip());
    if (strength == 100)
        COMPARE_NEAR(barRect.top(), yAxis.top());
    // At 120 the bar rises 59.2 px past the top of a 296 px plot, and the list's clipping hides
    // that part. The extra pixel keeps mere rounding from satisfying the check.
    if (strength > 100)
        QVERIFY(barRect.top() < listRect.top() - 1);
}

void TestChartPage::barsInProxyOrder()
{
    // Two satellites share the strength 40, so the expected order 20, 3, 12, 7 also settles a tie:
    // 3 stays ahead of 12, as in the report.
    showSatellites({ scriptedSatellite(3, 40), scriptedSatellite(7, 10), scriptedSatellite(12, 40),
                     scriptedSatellite(20, 55) });
    const QList<QQuickItem *> delegates = bars();
    QCOMPARE(delegates.size(), 4);
    SatelliteProxyModel *proxy = SatelliteProxyModel::instance();
    QList<int> ids, proxyIds;
    const double listLeft = sceneRect(barList).left();
    for (int i = 0; i < delegates.size(); ++i) {
        ids << itemById(delegates.at(i), QStringLiteral("satIdLabel"))->property("text").toInt();
        proxyIds << proxy->index(i, 0).data(Qt::UserRole + 1).toInt();
        // The first bar starts 10 px into the list and each further one 30 px later, 20 for the
        // bar and 10 for the gap.
        COMPARE_NEAR(sceneRect(delegates.at(i)).left() - listLeft, 10.0 + 30 * i);
    }
    // The literal list pins the order itself, strongest first. The comparison with the proxy then
    // ties each bar to its model row, which would catch a view and a model that disagree.
    QCOMPARE(ids, QList<int>({ 20, 3, 12, 7 }));
    QCOMPARE(ids, proxyIds);
}

// Qt's -1, for a satellite seen but not tracked: no bar and no value, where a
// strength of 0 shows its value.
void TestChartPage::unknownStrength()
{
    showSatellites({ scriptedSatellite(5, -1), scriptedSatellite(6, 0) });
    const QList<QQuickItem *> delegates = bars();
    QCOMPARE(delegates.size(), 2);
    // Both bars have no height, so only the visibility of the value tells the two cases apart.
    for (QQuickItem *delegate : delegates) {
        QCOMPARE(itemById(delegate, QStringLiteral("satRect"))->height(), 0.0);
        QQuickItem *value = delegate->childItems().at(1);
        // The identifier decides what to expect, so the test does not depend on which of the two
        // bars comes first.
        const bool unknown
            = itemById(delegate, QStringLiteral("satIdLabel"))->property("text").toInt() == 5;
        QCOMPARE(value->isVisible(), !unknown);
        if (!unknown)
            QCOMPARE(value->property("text").toString(), QStringLiteral("0"));
    }
}

// Three-digit identifiers get a smaller font, just enough to fit their bar's
// pitch with half the spacing to spare; the others keep 20 px.
void TestChartPage::identifiersFitTheirBars()
{
    resizePage(500, 500);
    const QList<int> ids { 1, 42, 131, 336, 437 };
    QList<QGeoSatelliteInfo> infos;
    for (int i = 0; i < ids.size(); ++i)
        infos << scriptedSatellite(ids.at(i), 50 - i); // in this order, strongest first
    showSatellites(infos);
    const QList<QQuickItem *> delegates = bars();
    QCOMPARE(delegates.size(), ids.size());
    const double pitch = 30;
    // The pitch is the 20 px bar plus the 10 px gap. The room is the bar plus half that gap, 25
    // px.
    const double room = 25;
    // Far to the left of any label, so the first one has no neighbour to collide with.
    double previousRight = -1e9;
    for (int i = 0; i < delegates.size(); ++i) {
        QQuickItem *label = itemById(delegates.at(i), QStringLiteral("satIdLabel"));
        QCOMPARE(label->property("text").toInt(), ids.at(i));
        const QFont font = label->property("font").value<QFont>();
        // The width of the text as laid out, which can differ from the width of the label item.
        // The span it covers is worked out around the bar's centre and must start no earlier than
        // the previous label ended.
        const double width = label->property("contentWidth").toReal();
        const double centre = sceneRect(delegates.at(i)).center().x();
        const QString what = QStringLiteral("%1 at %2 px, %3 wide")
                                 .arg(ids.at(i))
                                 .arg(font.pixelSize())
                                 .arg(width);
        QVERIFY2(font.pixelSize() >= 10 && font.pixelSize() <= 20, qPrintable(what));
        QVERIFY2(width <= pitch, qPrintable(what));
        QVERIFY2(centre - width / 2 >= previousRight, qPrintable(what));
        previousRight = centre + width / 2;
        // Checks that the font was not shrunk more than needed: one pixel larger, the same digits
        // have to be wider than 25 px. Identifiers below 100 must keep the full 20 px instead.
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        if (ids.at(i) < 100) {
            QVERIFY2(font.pixelSize() == 20, qPrintable(what));
        } else {
            QVERIFY2(width <= room, qPrintable(what));
            QVERIFY2(QFontMetricsF(larger).horizontalAdvance(QString::number(ids.at(i))) > room,
                     qPrintable(what + QStringLiteral(": a larger font would fit")));
        }
    }
}

// Each state is tried with a strong and a weak signal and expects the same colour for both, so a
// bar coloured by strength band would fail.
void TestChartPage::barColourFollowsUse_data()
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("in use, green band") << 60 << true << QColor("#5682a3");
    QTest::newRow("not in use, green band") << 60 << false << QColor("#cddae5");
    QTest::newRow("in use, red band") << 5 << true << QColor("#5682a3");
    QTest::newRow("not in use, red band") << 5 << false << QColor("#cddae5");
}

void TestChartPage::barColourFollowsUse()
{
    QFETCH(int, strength);
    QFETCH(bool, inUse);
    QFETCH(QColor, colour);
    // Shown unused first, so the in-use rows also check the in-place update.
    showSatellites({ scriptedSatellite(9, strength), scriptedSatellite(10, strength - 1) });
    // Only satellite 9 is reported in use. Satellite 10, one weaker and therefore second, serves
    // as a control: its bar must keep the unused colour in every row.
    if (inUse)
        ScriptedPositioning::instance().emitInUse({ scriptedSatellite(9, strength) });
    const QList<QQuickItem *> delegates = bars();
    QCOMPARE(delegates.size(), 2);
    QQuickItem *bar = itemById(delegates.first(), QStringLiteral("satRect"));
    QCOMPARE(bar->property("color").value<QColor>(), colour);
    QCOMPARE(
        itemById(delegates.last(), QStringLiteral("satRect"))->property("color").value<QColor>(),
        QColor("#cddae5"));
}

void TestChartPage::flickableOnlyWhenOverflowing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("interactive");
    // At 500 px the plot area is 398 px wide: 13 bars take 380, 14 take 410.
    QTest::newRow("none") << 0 << false;
    // 13 bars of 20 px with 12 gaps of 10 px make 260 + 120 = 380; one more bar and gap make 410,
    // just past the width.
    QTest::newRow("13 fit") << 13 << false;
    QTest::newRow("14 overflow") << 14 << true;
    QTest::newRow("40 overflow") << 40 << true;
}

// Depends on the page width of 500 from init(); at another width the limit between 13 and 14 bars
// moves.
void TestChartPage::flickableOnlyWhenOverflowing()
{
    QFETCH(int, count);
    QFETCH(bool, interactive);
    QList<QGeoSatelliteInfo> infos;
    for (int i = 1; i <= count; ++i)
        infos << scriptedSatellite(i, i * 2);
    showSatellites(infos);
    QCOMPARE(barList->property("count").toInt(), count);
    QCOMPARE(barList->property("interactive").toBool(), interactive);
    QVERIFY(barList->clip());
}

// Forty bars take 1190 px in a view of 398 px, which leaves roughly 800 px to scroll; twenty take
// 590 px and leave roughly 200. The test scrolls by 600, so only the first row can keep its
// position.
void TestChartPage::scrollAcrossReports_data()
{
    QTest::addColumn<int>("nextCount");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same satellites") << 40 << true;
    QTest::newRow("fewer, still overflowing") << 20 << false;
    QTest::newRow("all fit") << 3 << false;
}

// A report keeps the bars where the user scrolled them, as far as they still reach.
void TestChartPage::scrollAcrossReports()
{
    QFETCH(int, nextCount);
    QFETCH(bool, kept);
    // Multiplying by 7 modulo 90 gives up to 40 satellites distinct strengths in a mixed order. A
    // different shift also reorders them: satellite 25 has 175 % 90 = 85 at shift 0 but 180 % 90 =
    // 0 at shift 5, so it drops from near the front to the end.
    const auto report = [](int count, int shift) {
        QList<QGeoSatelliteInfo> infos;
        for (int i = 1; i <= count; ++i)
            infos << scriptedSatellite(i, (i * 7 + shift) % 90);
        return infos;
    };
    showSatellites(report(40, 0));
    // The leftmost resting position. This and end() are functions because a list view may move its
    // origin when the model changes, so the limits have to be read afresh after the second report.
    const auto start = [this] {
        return barList->property("originX").toReal() - barList->property("leftMargin").toReal();
    };
    // The rightmost resting position. When all bars fit, the content ends before the view does and
    // the difference falls below start(); qMax then leaves start() as the only valid position.
    const auto end = [&] {
        return qMax(start(),
                    barList->property("originX").toReal()
                        + barList->property("contentWidth").toReal() - barList->width());
    };
    const qreal scrolled = start() + 600;
    // Makes sure that the starting point is itself within range, or the comparison for the kept
    // row would prove nothing.
    QVERIFY(scrolled < end());
    barList->setProperty("contentX", scrolled);

    showSatellites(report(nextCount, 5));
    // The view may still be gliding back into range, so its position is read only once it has come
    // to rest.
    QTRY_VERIFY(!barList->property("moving").toBool());
    const qreal contentX = barList->property("contentX").toReal();
    if (kept)
        QCOMPARE(contentX, scrolled);
    QVERIFY2(contentX >= start() - 0.5 && contentX <= end() + 0.5,
             qPrintable(QStringLiteral("%1 not in %2..%3").arg(contentX).arg(start()).arg(end())));
    // The bars on screen are the ones of the new report, in strength order.
    const QList<QQuickItem *> delegates = bars();
    QCOMPARE(delegates.size(), nextCount);
    const QRectF listRect = sceneRect(barList);
    for (int i = 0; i < delegates.size(); ++i) {
        // The view creates delegates only around its visible part, so many entries are null after
        // scrolling. Those, and delegates outside the list's rectangle, are not on screen and are
        // skipped.
        if (!delegates.at(i) || !sceneRect(delegates.at(i)).intersects(listRect))
            continue;
        QCOMPARE(itemById(delegates.at(i), QStringLiteral("satIdLabel"))->property("text"),
                 SatelliteProxyModel::instance()->index(i, 0).data(Qt::UserRole + 1).toString());
    }
}

void TestChartPage::textsAndColours_data()
{
    // The part is usually an id in the QML. "band label", "top label" and "grid label" are names
    // used only in this test, for items that textsAndColours() reaches through their parents.
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("property");
    // A QVariant lets one table hold texts, colours and font sizes.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("caption") << "legendLabel"
                             << "text" << QVariant(QStringLiteral("SIGNAL STRENGTH:"));
    QTest::newRow("header") << "legendRect"
                            << "color" << QVariant(QColor("lightgrey"));
    QTest::newRow("band label") << "band label"
                                << "color" << QVariant(QColor("#222"));
    QTest::newRow("band label size") << "band label"
                                     << "font.pixelSize" << QVariant(20);
    QTest::newRow("top of the scale") << "top label"
                                      << "text" << QVariant(QStringLiteral("100"));
    QTest::newRow("top of the scale, colour") << "top label"
                                              << "color" << QVariant(QColor("#222"));
    QTest::newRow("x axis") << "xRect"
                            << "color" << QVariant(QColor("#444"));
    QTest::newRow("y axis") << "yRect"
                            << "color" << QVariant(QColor("#444"));
    QTest::newRow("grid line") << "sline"
                               << "color" << QVariant(QColor("#ddd"));
    QTest::newRow("grid label size") << "grid label"
                                     << "font.pixelSize" << QVariant(10);
    QTest::newRow("x axis title") << "xLabel"
                                  << "text" << QVariant(QStringLiteral("SATELLITES"));
    QTest::newRow("y axis title") << "yLabel"
                                  << "text" << QVariant(QStringLiteral("SIGNAL STRENGTH"));
}

void TestChartPage::textsAndColours()
{
    QFETCH(QString, part);
    QFETCH(QString, property);
    QFETCH(QVariant, value);

    QQuickItem *item = nullptr;
    if (part == QLatin1String("band label")) {
        item = qobject_cast<QQuickItem *>(objectsById(page, QStringLiteral("legendSubRect")).at(0))
                   ->childItems()
                   .at(0);
    } else if (part == QLatin1String("top label")) {
        // The strip's children include the bands as well, so the label is picked out as the child
        // that has a text property.
        for (QQuickItem *child : itemById(page, QStringLiteral("legend"))->childItems()) {
            if (child->property("text").isValid())
                item = child;
        }
    } else if (part == QLatin1String("grid label")) {
        item = qobject_cast<QQuickItem *>(objectsById(chart, QStringLiteral("sline")).at(0))
                   ->parentItem()
                   ->childItems()
                   .at(1);
    } else if (part == QLatin1String("sline")) {
        // There are four grid lines with this id; the first stands for them all.
        item = qobject_cast<QQuickItem *>(objectsById(chart, part).at(0));
    } else {
        item = itemById(page, part);
    }
    QVERIFY(item);
    // QQmlProperty resolves grouped names such as font.pixelSize, which QObject::property() would
    // look up as one plain name and not find.
    const QVariant actual = QQmlProperty::read(item, property);
    // Colours are compared as QColor on both sides, so the comparison does not hang on how the QML
    // property stores its value.
    if (value.userType() == QMetaType::QColor)
        QCOMPARE(actual.value<QColor>(), value.value<QColor>());
    else
        QCOMPARE(actual, value);
}

// The test class is declared in this source file, so its moc output has to be included below;
// QtTest finds the slots through it.
QTEST_MAIN(TestChartPage)
#include "tst_chartpage.moc"
