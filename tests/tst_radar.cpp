#include "mainwindowfixture.h"
#include "positioningsystemmodel.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QQmlProperty>
#include <QtTest>

class TestRadar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void layout_data();
    void layout();
    void emptySky();
    void iconCentre_data();
    void iconCentre();
    void elevationDoesNotMove();
    void tintsAndLabels();
    void errorNotice();

private:
    QQuickItem *item(const QString &id) const { return fixture->item(id, radarPage); }
    QList<QQuickItem *> satellites() const;
    QPointF centreInRadar(QQuickItem *satellite) const;
    QString text(const QString &id) const { return item(id)->property("text").toString(); }

    std::unique_ptr<MainWindowFixture> fixture;
    QQuickItem *radarPage = nullptr;
};

void TestRadar::initTestCase()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->load(QSize(700, 530)));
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

QList<QQuickItem *> TestRadar::satellites() const
{
    QList<QQuickItem *> result;
    for (QQuickItem *image : fixture->items(QStringLiteral("satelliteImage"), radarPage))
        result.append(image->parentItem());
    return result;
}

QPointF TestRadar::centreInRadar(QQuickItem *satellite) const
{
    return satellite->mapToItem(item(QStringLiteral("radar")),
                                QPointF(satellite->width() / 2, satellite->height() / 2));
}

void TestRadar::layout_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("square") << QSize(600, 600) << false;
    QTest::newRow("one pixel wider") << QSize(601, 600) << true;
    QTest::newRow("wide") << QSize(900, 500) << true;
    QTest::newRow("tall") << QSize(500, 800) << false;
}

void TestRadar::layout()
{
    QFETCH(QSize, page);
    QFETCH(bool, landscape);

    // The page area lies under the 30 pixel title bar.
    QVERIFY(fixture->resize(QSize(page.width(), page.height() + 30)));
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
    QCOMPARE(grid->property("rows").toInt(), landscape ? 4 : 3);
    QCOMPARE(grid->property("columns").toInt(), landscape ? 1 : 3);

    // Ring image: 90 % of the plot's smaller side, centred, rasterised at the full side.
    QQuickItem *radar = item(QStringLiteral("radar"));
    const double side = qMin(plot.width(), plot.height());
    QCOMPARE(radar->width(), 0.9 * side);
    QCOMPARE(radar->height(), 0.9 * side);
    QCOMPARE(radar->mapToItem(radarPage, QPointF(radar->width() / 2, radar->height() / 2)),
             plot.center());
    QCOMPARE(radar->property("sourceSize").toSize(), QSizeF(side, side).toSize());

    // Counts label across the whole first row; systems one per row or side by side.
    QQuickItem *dataLabel = item(QStringLiteral("dataLabel"));
    QCOMPARE(QQmlProperty(dataLabel, QStringLiteral("Layout.columnSpan"), qmlContext(dataLabel))
                 .read()
                 .toInt(),
             landscape ? 1 : 3);
    const QList<QQuickItem *> entries = fixture->items(QStringLiteral("space"), radarPage);
    QCOMPARE(entries.size(), 3);
    for (int i = 0; i < entries.size(); ++i) {
        QQuickItem *entry = entries.at(i)->parentItem();
        QQmlContext *context = qmlContext(entries.at(i));
        QCOMPARE(QQmlProperty(entry, QStringLiteral("Layout.row"), context).read().toInt(),
                 landscape ? 1 + i : 1);
        QCOMPARE(QQmlProperty(entry, QStringLiteral("Layout.column"), context).read().toInt(),
                 landscape ? 0 : i);
        QQuickItem *label = entry->childItems().last();
        QCOMPARE(label->width(), landscape ? w / 6 - 30 : w / 3 - 40);
        QCOMPARE(label->height(), 30.0);
        if (i > 0) {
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
    QCOMPARE(marker->y() + marker->height(), radar->height() / 2);
}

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
    QTest::newRow("-20: beyond the edge") << -20 << 0.0 << QPointF(1.2, 0);
    QTest::newRow("150: past the centre") << 150 << 90.0 << QPointF(0, -0.5);
    QTest::newRow("45 at 45") << 45 << 45.0 << QPointF(0.55 * M_SQRT1_2, 0.55 * M_SQRT1_2);
}

void TestRadar::iconCentre()
{
    QFETCH(int, strength);
    QFETCH(double, azimuth);
    QFETCH(QPointF, offset);

    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(7, strength, QGeoSatelliteInfo::GPS, 40, azimuth) });
    const QList<QQuickItem *> icons = satellites();
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.first()->size(), QSizeF(30, 30));

    const double radius = item(QStringLiteral("radar"))->width() / 2;
    const QPointF expected = QPointF(radius, radius) + offset * radius;
    const QPointF actual = centreInRadar(icons.first());
    QVERIFY2(qAbs(actual.x() - expected.x()) < 1e-6 && qAbs(actual.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("centre (%1, %2), expected (%3, %4)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

void TestRadar::elevationDoesNotMove()
{
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(9, 35, QGeoSatelliteInfo::GPS, 10, 120) });
    const QPointF before = centreInRadar(satellites().first());
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(9, 35, QGeoSatelliteInfo::GPS, 80, 120) });
    QCOMPARE(centreInRadar(satellites().first()), before);
}

void TestRadar::tintsAndLabels()
{
    ScriptedPositioning &positioning = ScriptedPositioning::instance();
    const QGeoSatelliteInfo gps = scriptedSatellite(12, 40, QGeoSatelliteInfo::GPS, 30, 10);
    const QGeoSatelliteInfo glonass
        = scriptedSatellite(70, 20, QGeoSatelliteInfo::GLONASS, 30, 200);
    const QGeoSatelliteInfo other
        = scriptedSatellite(150, 60, QGeoSatelliteInfo::Undefined, 30, 300);
    positioning.emitInView({ glonass, gps, other });
    positioning.emitInUse({ gps });

    const QList<QQuickItem *> icons = satellites();
    QCOMPARE(icons.size(), 3);
    QStringList labels;
    QList<QColor> tints;
    for (QQuickItem *icon : icons) {
        const QList<QQuickItem *> children = icon->childItems();
        QCOMPARE(children.size(), 3); // icon, tint, label
        tints << children.at(1)->property("color").value<QColor>();
        QQuickItem *label = children.at(2);
        labels << label->property("text").toString();
        // Below the icon, as wide and half as high.
        QCOMPARE(QRectF(label->position(), label->size()), QRectF(0, 30, 30, 15));
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 15);
    }
    // Model order: by satellite identifier.
    QCOMPARE(labels,
             QStringList({ QStringLiteral("[12]"), QStringLiteral("70"), QStringLiteral("150") }));
    QCOMPARE(tints, QList<QColor>({ Qt::blue, Qt::red, Qt::black }));

    // In-use changes only touch the rows: the brackets follow.
    positioning.emitInUse({ glonass });
    labels.clear();
    for (QQuickItem *icon : satellites())
        labels << icon->childItems().at(2)->property("text").toString();
    QCOMPARE(labels,
             QStringList({ QStringLiteral("12"), QStringLiteral("[70]"), QStringLiteral("150") }));

    // Counts in both layouts, and one legend entry per system.
    positioning.emitInUse({ gps, glonass });
    QVERIFY(fixture->resize(QSize(700, 530)));
    QCOMPARE(text(QStringLiteral("dataLabel")), QStringLiteral("In view: 3\n In use: 2"));
    QVERIFY(fixture->resize(QSize(500, 630)));
    QCOMPARE(text(QStringLiteral("dataLabel")), QStringLiteral("In view: 3\t\t In use: 2"));
    QStringList legend;
    QList<QColor> swatches;
    for (QQuickItem *space : fixture->items(QStringLiteral("space"), radarPage)) {
        legend << space->parentItem()->childItems().last()->property("text").toString();
        swatches << space->parentItem()
                        ->childItems()
                        .at(1)
                        ->childItems()
                        .last()
                        ->property("color")
                        .value<QColor>();
    }
    QCOMPARE(legend,
             QStringList({ QStringLiteral("Other [1]"), QStringLiteral("GPS [1]"),
                           QStringLiteral("GLONASS [1]") }));
    QCOMPARE(swatches, QList<QColor>({ Qt::black, Qt::blue, Qt::red }));
}

void TestRadar::errorNotice()
{
    QQuickItem *notice = item(QStringLiteral("errorNotice"));
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());

    ScriptedPositioning &positioning = ScriptedPositioning::instance();
    positioning.emitError(QGeoSatelliteInfoSource::AccessError);
    QVERIFY(notice->isVisible());
    QCOMPARE(text(QStringLiteral("errorTitle")), QStringLiteral("Error!"));
    QCOMPARE(text(QStringLiteral("errorMessage")),
             QStringLiteral("Can't connect to the backend of the satellite. Permission denied."));
    // Over the radar, inside the plot area.
    QQuickItem *radarRec = item(QStringLiteral("radarRec"));
    const QRectF area = radarRec->mapRectToItem(radarPage, QRectF(QPointF(), radarRec->size()));
    QVERIFY(area.contains(notice->mapRectToItem(radarPage, QRectF(QPointF(), notice->size()))));

    // A click on it closes it.
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(notice));
    QVERIFY(!notice->isVisible());

    // A second error replaces the first one and starts the time again.
    positioning.emitError(QGeoSatelliteInfoSource::ClosedError);
    QTest::qWait(3000);
    positioning.emitError(QGeoSatelliteInfoSource::UnknownSourceError);
    QCOMPARE(fixture->items(QStringLiteral("errorMessage"), radarPage).size(), 1);
    QCOMPARE(text(QStringLiteral("errorMessage")), QStringLiteral("Unknown error!"));
    QTest::qWait(3000);
    QVERIFY(notice->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 4000);
}

QTEST_MAIN(TestRadar)
#include "tst_radar.moc"
