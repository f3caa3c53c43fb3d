// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qmlitems.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGeoCoordinate>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The totals page and its satellite list in a page-sized host window, fed by
// the scripted source.
class TestTotalPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsInOrder();
    void positionRows_data();
    void positionRows();
    void valueRule_data();
    void valueRule();
    void headingDrawnInCapitals();
    void listHeightFollowsCount_data();
    void listHeightFollowsCount();
    void listRowTexts();
    void scrollsVerticallyOnly();
    void rowsOnScreenFollowReports_data();
    void rowsOnScreenFollowReports();
    void rowColours_data();
    void rowColours();
    void longTitleElided();

private:
    void showSatellites(int count);
    void settle();
    QList<QQuickItem *> rows();
    QQuickItem *element(const QString &name, int occurrence = 0);
    QString valueText(QQuickItem *element);
    QList<QQuickItem *> listRows();
    void scrollTo(qreal contentY);

    QQmlApplicationEngine *engine = nullptr;
    // Looked up once in initTestCase() and shared by all the tests; nothing here deletes them.
    // layout must be set before rows() or element() is called, and both layout and list before
    // settle().
    QQuickWindow *window = nullptr;
    QQuickItem *page = nullptr;
    QQuickItem *layout = nullptr;
    QQuickItem *button = nullptr;
    QQuickItem *list = nullptr;
};

// The engine names a type defined in QML after its file plus a generated suffix, so only the start
// of the class name can be compared. A type whose name merely begins with qmlType matches as well.
static bool isA(const QObject *object, const char *qmlType)
{
    return QLatin1String(object->metaObject()->className()).startsWith(QLatin1String(qmlType));
}

void TestTotalPage::initTestCase()
{
    engine = new QQmlApplicationEngine(this);
    window = loadHostScene(engine, QStringLiteral("TotalHost"));
    QVERIFY(window);
    // Stays attached for the whole run, so a wrong row signal during any test's reports fails that
    // test.
    new QAbstractItemModelTester(SatelliteModel::instance(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, this);

    page = itemById(window, QStringLiteral("page"));
    QVERIFY(page);
    // Total's own column, not the layouts inside its rows.
    QQuickItem *scroller = itemById(page, QStringLiteral("scroller"));
    QVERIFY(scroller);
    // The same id occurs in several components. Objects declared in one component instance share a
    // QML context, so the layout with the scroller's context is the one wanted.
    for (QObject *candidate : objectsById(page, QStringLiteral("layout"))) {
        if (qmlContext(candidate) == qmlContext(scroller))
            layout = qobject_cast<QQuickItem *>(candidate);
    }
    button = itemById(page, QStringLiteral("copyCoordinatesBtn"));
    QVERIFY(layout && button);
    // A component's root is known by its own id only inside the component.
    for (QQuickItem *row : rows()) {
        if (isA(row, "SatelliteList"))
            list = row;
    }
    QVERIFY(list);
}

void TestTotalPage::init()
{
    // Back to the standard size, as longTitleElided() leaves the window 90 wide. This runs before
    // each data row too.
    window->resize(500, 470);
    // The window system may apply the new size later, and the heights settled below depend on the
    // width.
    QTRY_COMPARE(page->width(), 500.0);
    // Clears both satellite reports so that no count carries over. The position is not reset here;
    // positionRows() ends with an invalid one.
    ScriptedPositioning::instance().emitInUse({});
    showSatellites(0);
}

void TestTotalPage::cleanup()
{
    // Runs after each test and data row, so a warning is charged to the one that caused it.
    verifyNoQmlWarnings();
}

// Puts satellites 1 to count in view with strengths from 21 upwards: a count of 3 gives 21, 22 and
// 23. The layout is settled on return, so callers can read geometry at once.
void TestTotalPage::showSatellites(int count)
{
    QList<QGeoSatelliteInfo> infos;
    for (int i = 1; i <= count; ++i)
        infos << scriptedSatellite(i, 20 + i);
    ScriptedPositioning::instance().emitInView(infos);
    settle();
}

// The list takes in added and removed rows at its layout, layouts place their
// rows at the next polish.
void TestTotalPage::settle()
{
    // Makes the list take in the new row count now rather than at the next frame, so that the wait
    // below does not compare old heights.
    QMetaObject::invokeMethod(list, "forceLayout");
    QVERIFY(QTest::qWaitFor([this] {
        return list->height() == list->implicitHeight()
            && layout->height() == layout->implicitHeight();
    }));
    // A list view makes delegates for the rows that fit its height. That height may have just
    // grown, so a second pass fills in the rest.
    QMetaObject::invokeMethod(list, "forceLayout");
}

// The column's rows, top to bottom.
QList<QQuickItem *> TestTotalPage::rows()
{
    // Child items come in stacking order, which need not be the order on screen, hence the sort by
    // y. The positions are current only once the layout has been polished.
    QList<QQuickItem *> children = layout->childItems();
    std::sort(children.begin(), children.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    return children;
}

// Finds a value row by its name. Names can repeat, as Backend does under two headings, so
// occurrence picks one, counting from 0 at the top; null when there are too few.
QQuickItem *TestTotalPage::element(const QString &name, int occurrence)
{
    for (QQuickItem *row : rows()) {
        // The countdown comes last in the condition, so rows of another type or name do not use it
        // up. With occurrence 1 the first match lowers it to 0 and the second is returned.
        if (isA(row, "TotalElement") && row->property("name").toString() == name
            && occurrence-- == 0)
            return row;
    }
    return nullptr;
}

QString TestTotalPage::valueText(QQuickItem *element)
{
    // The value is the second child of the row's inner layout, a position rowColours() relies on
    // too. Without such a layout the result is a null string.
    QQuickItem *column = itemById(element, QStringLiteral("layout"));
    return column ? column->childItems().at(1)->property("text").toString() : QString();
}

QList<QQuickItem *> TestTotalPage::listRows()
{
    QList<QQuickItem *> delegates;
    const int count = list->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        // Stays null when the list has no delegate for that row. The null is kept in the result,
        // so that an index there is still the model's row.
        QQuickItem *delegate = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, delegate),
                                  Q_ARG(int, i));
        delegates << delegate;
    }
    return delegates;
}

void TestTotalPage::scrollTo(qreal contentY)
{
    QQuickItem *scroller = itemById(page, QStringLiteral("scroller"));
    // The content item of a scroll view is its Flickable. Setting contentY moves the page at once,
    // without the animation of a wheel or a flick.
    auto *flickable = scroller->property("contentItem").value<QQuickItem *>();
    QVERIFY(flickable);
    flickable->setProperty("contentY", contentY);
}

void TestTotalPage::rowsInOrder()
{
    // Turns the column into one line of text per row, so that a single comparison covers order,
    // headings, names and values. A row of an unexpected type appears under its class name and
    // fails the comparison.
    QStringList found;
    for (QQuickItem *row : rows()) {
        if (isA(row, "TotalHeader"))
            found << QStringLiteral("# ") + row->property("name").toString();
        else if (isA(row, "TotalElement"))
            found << row->property("name").toString() + QStringLiteral(": ") + valueText(row);
        else if (row == button)
            found << QStringLiteral("[") + button->property("text").toString()
                    + QStringLiteral("]");
        else if (row == list)
            found << QStringLiteral("list");
        else
            found << QString::fromLatin1(row->metaObject()->className());
        QCOMPARE(row->width(), layout->width());
    }
    // One arg() call fills all three %1 places with the text for NaN. The split comes afterwards,
    // giving one entry per row.
    const QStringList expected
        = QStringLiteral("# Positioning|Backend: scripted-position|Latitude: %1|"
                         "Longitude: %1|Altitude: %1|Speed: 0|"
                         "[Copy coordinates]|# Satellite information|"
                         "Backend: scripted-satellites|In view: 0|In use: 0|"
                         "# Satellites|list")
              .arg(QVariant(qQNaN()).toString())
              .split(QLatin1Char('|'));
    QCOMPARE(found, expected);
}

void TestTotalPage::positionRows_data()
{
    QTest::addColumn<QGeoPositionInfo>("position");
    QTest::addColumn<QStringList>("values"); // latitude, longitude, altitude, speed
    QTest::addColumn<QString>("copied"); // the clipboard after a click on the button

    // Put on the clipboard before the click, so finding it again shows that nothing was copied.
    const QString untouched = QStringLiteral("untouched");
    // The toolkit's own text for a NaN put into a text property.
    const QString nan = QVariant(qQNaN()).toString();
    const QDateTime time = QDateTime::currentDateTimeUtc();
    // No altitude: the fix is still valid, so the button works while the altitude shows NaN.
    QGeoPositionInfo flat(QGeoCoordinate(55.7558, 37.6173), time);
    QGeoPositionInfo full(QGeoCoordinate(-33.8688, 151.2093, 58.5), time.addSecs(3));
    full.setAttribute(QGeoPositionInfo::GroundSpeed, 1.25);

    // The rows run in this order on one page, so the last one checks that the values and the
    // button go back after a real fix.
    QTest::newRow("no fix") << QGeoPositionInfo()
                            << QStringList({ nan, nan, nan, QStringLiteral("0") }) << untouched;
    QTest::newRow("2D fix") << flat
                            << QStringList({ QStringLiteral("55.7558"), QStringLiteral("37.6173"),
                                             nan, QStringLiteral("0") })
                            << QStringLiteral("55.755800, 37.617300");
    QTest::newRow("3D fix with speed")
        << full << QStringLiteral("-33.8688 151.2093 58.5 1.25").split(QLatin1Char(' '))
        << QStringLiteral("-33.868800, 151.209300");
    QTest::newRow("fix lost") << QGeoPositionInfo()
                              << QStringList({ nan, nan, nan, QStringLiteral("0") }) << untouched;
}

void TestTotalPage::positionRows()
{
    QFETCH(QGeoPositionInfo, position);
    QFETCH(QStringList, values);
    QFETCH(QString, copied);
    // Nothing is awaited before the texts are read, so the report must pass through the model and
    // the bindings within this call.
    ScriptedPositioning::instance().emitPosition(position);

    const QStringList names
        = QStringLiteral("Latitude Longitude Altitude Speed").split(QLatin1Char(' '));
    QStringList shown;
    for (const QString &name : names)
        shown << valueText(element(name));
    QCOMPARE(shown, values);

    const bool fix = position.isValid();
    QCOMPARE(button->isEnabled(), fix);
    QObject *background = button->property("background").value<QObject *>();
    QVERIFY(background);
    const QColor idle = fix ? QColor("#4a7fd4") : QColor("#7a7a7a");
    QCOMPARE(background->property("color").value<QColor>(), idle);

    // Press and release on the button where it is drawn.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("untouched"));
    const QPoint centre = sceneRect(button).center().toPoint();
    // A click outside the window would reach nothing, and the rows without a fix would then pass
    // for the wrong reason.
    QVERIFY(QRect(QPoint(0, 0), window->size()).contains(centre));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
    // A disabled button must not show the pressed colour either.
    QCOMPARE(background->property("color").value<QColor>(), fix ? QColor("#1d54ad") : idle);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(background->property("color").value<QColor>(), idle);
    QCOMPARE(clipboard->text(), copied);
}

void TestTotalPage::valueRule_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    // The placeholder stands for a value that was never set; an empty string is a value and is
    // shown empty.
    QTest::newRow("never bound") << QStringLiteral("unbound") << QStringLiteral("<Unknown>");
    QTest::newRow("empty text") << QStringLiteral("emptyDescription") << QString();
}

void TestTotalPage::valueRule()
{
    QFETCH(QString, id);
    QFETCH(QString, shown);
    // These rows belong to the host scene, so they are looked up from the window and not through
    // element().
    QQuickItem *row = itemById(window, id);
    QVERIFY(row);
    QCOMPARE(valueText(row), shown);
}

void TestTotalPage::headingDrawnInCapitals()
{
    QQuickItem *heading = nullptr;
    for (QQuickItem *row : rows()) {
        if (isA(row, "TotalHeader")
            && row->property("name").toString() == QLatin1String("Satellite information"))
            heading = row;
    }
    QVERIFY(heading);
    QQuickItem *label = itemById(heading, QStringLiteral("name"));
    QVERIFY(label);
    // The text itself keeps its mixed case; the capitals come from the font alone.
    QCOMPARE(label->property("text").toString(), QStringLiteral("Satellite information"));
    QCOMPARE(label->property("font").value<QFont>().capitalization(), QFont::AllUppercase);
}

void TestTotalPage::listHeightFollowsCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("height");
    QTest::newRow("empty") << 0 << 0.0;
    // Rows are 150 high, so 3 of them make 450.
    QTest::newRow("3") << 3 << 450.0;
    QTest::newRow("4") << 4 << 600.0;
}

void TestTotalPage::listHeightFollowsCount()
{
    QFETCH(int, count);
    QFETCH(double, height);
    // init() has just shown no satellites, so this is the height of everything but the list. With
    // 4 satellites the column must grow by exactly 600.
    const qreal emptyColumn = layout->height();
    showSatellites(count);
    QCOMPARE(list->height(), height);
    QCOMPARE(layout->height(), emptyColumn + height);
    QCOMPARE(valueText(element(QStringLiteral("In view"))), QString::number(count));
    // The list is always at full height and the page does the scrolling; an interactive list would
    // take the drags meant for the page.
    QVERIFY(!list->property("interactive").toBool());
}

void TestTotalPage::listRowTexts()
{
    // Sent with 12 before 3, and 12 the stronger, so neither arrival order nor strength puts 3
    // first as expected below.
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(12, 35, QGeoSatelliteInfo::GLONASS, 30.5, 120),
          scriptedSatellite(3, 20, QGeoSatelliteInfo::GPS, 10, 200) });
    // In use comes in a report of its own. It holds 12 but not 3, which gives one yes and one no
    // below.
    ScriptedPositioning::instance().emitInUse({ scriptedSatellite(12, 35) });
    settle();
    QCOMPARE(valueText(element(QStringLiteral("In use"))), QStringLiteral("1"));

    scrollTo(list->y());
    // The model's own order, by identifier, not the strength order.
    const QList<QQuickItem *> delegates = listRows();
    QCOMPARE(delegates.size(), 2);
    QVERIFY(!delegates.contains(nullptr));
    QCOMPARE(itemById(delegates.at(0), QStringLiteral("name"))->property("text").toString(),
             QStringLiteral("Satellite 3"));
    QCOMPARE(itemById(delegates.at(0), QStringLiteral("description"))->property("text").toString(),
             QStringLiteral("Strength: 20\nIn use: no\nType: GPS\nElevation: 10\nAzimuth: 200\n"));
    QCOMPARE(itemById(delegates.at(1), QStringLiteral("name"))->property("text").toString(),
             QStringLiteral("Satellite 12"));
    QCOMPARE(itemById(delegates.at(1), QStringLiteral("description"))->property("text").toString(),
             QStringLiteral(
                 "Strength: 35\nIn use: yes\nType: GLONASS\nElevation: 30.5\nAzimuth: 120\n"));
    for (QQuickItem *row : delegates) {
        QCOMPARE(row->width(), list->width());
        QCOMPARE(row->height(), 150.0);
        // The row height is fixed whatever the length of the description, so clipping keeps long
        // text off the next row.
        QVERIFY(row->clip());
    }
}

void TestTotalPage::scrollsVerticallyOnly()
{
    showSatellites(40);
    QCOMPARE(list->height(), 6000.0);
    QQuickItem *scroller = itemById(page, QStringLiteral("scroller"));
    QVERIFY(scroller);
    QCOMPARE(layout->width(), page->width());
    // Content exactly as wide as the page leaves nothing to scroll sideways.
    QCOMPARE(scroller->property("contentWidth").toReal(), page->width());
    QCOMPARE(scroller->property("contentHeight").toReal(), layout->implicitHeight());
    // Without more content than fits the view, the wheel could not move the page and the check
    // below would mean nothing.
    QVERIFY(layout->height() > scroller->height());

    // The scroll bars hang off the scroll view's attached object.
    QObject *horizontal = nullptr;
    // An attached object is a plain QObject and not a visual item, so it is missing from
    // childItems().
    const QList<QObject *> children = scroller->findChildren<QObject *>();
    for (QObject *child : children) {
        if (isA(child, "QQuickScrollBarAttached"))
            horizontal = child->property("horizontal").value<QObject *>();
    }
    QVERIFY(horizontal);
    QCOMPARE(horizontal->property("policy").toInt(), int(Qt::ScrollBarAlwaysOff));

    // The wheel scrolls the page down, and sideways not at all.
    auto *flickable = scroller->property("contentItem").value<QQuickItem *>();
    QVERIFY(flickable);
    const QPoint at(250, 300);
    // One wheel notch down, then one sideways; a notch is 120 units.
    for (const QPoint &delta : { QPoint(0, -120), QPoint(-120, 0) }) {
        QWheelEvent wheel(at, window->mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier,
                          Qt::ScrollUpdate, false);
        // Flickable drops events older than the last one it saw.
        wheel.setTimestamp(QTest::lastMouseTimestamp += 100);
        QGuiApplication::sendEvent(window, &wheel);
    }
    // The wheel may move the page over several frames, so the distance is awaited.
    QTRY_VERIFY(flickable->property("contentY").toReal() > 50);
    // There is no event to wait for when nothing should move, so a late sideways step gets this
    // long to show.
    QTest::qWait(200);
    QCOMPARE(flickable->property("contentX").toReal(), 0.0);
}

void TestTotalPage::rowColours_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("height"); // 0: the text's own
    // A height of 0 turns the size check off, since a text's height depends on the font.
    QTest::newRow("heading") << "heading" << QColor("#999") << 0.0;
    QTest::newRow("heading's rule") << "rule" << QColor("#999") << 2.0;
    QTest::newRow("value") << "value" << QColor("#666") << 0.0;
    QTest::newRow("separator") << "separator" << QColor("#aaa") << 1.0;
}

void TestTotalPage::rowColours()
{
    QFETCH(QString, part);
    QFETCH(QColor, colour);
    QFETCH(double, height);

    QQuickItem *heading = rows().at(0);
    QQuickItem *latitude = element(QStringLiteral("Latitude"));
    QVERIFY(isA(heading, "TotalHeader") && latitude);
    QQuickItem *headingName = itemById(heading, QStringLiteral("name"));
    QQuickItem *item = nullptr;
    if (part == QLatin1String("heading")) {
        item = headingName;
    } else if (part == QLatin1String("rule")) {
        // The rule has no id to look up: it is the child of the heading's layout that is not the
        // name. The separator is found in the same way below, as the row's child beside its
        // layout.
        for (QQuickItem *child : itemById(heading, QStringLiteral("layout"))->childItems()) {
            if (child != headingName)
                item = child;
        }
    } else if (part == QLatin1String("value")) {
        item = itemById(latitude, QStringLiteral("layout"))->childItems().at(1);
    } else {
        for (QQuickItem *child : latitude->childItems()) {
            if (child != itemById(latitude, QStringLiteral("layout")))
                item = child;
        }
    }
    QVERIFY(item);
    QCOMPARE(QQmlProperty::read(item, QStringLiteral("color")).value<QColor>(), colour);
    if (height > 0) {
        QCOMPARE(item->height(), height);
        // A line of the right height but no width would be invisible.
        QVERIFY(item->width() > 0);
    }
}

// A satellite's title too long for its row ends in an ellipsis inside the row.
void TestTotalPage::longTitleElided()
{
    showSatellites(1);
    window->resize(90, 470);
    // The new width arrives later, and the title can be cut only after it has.
    QTRY_COMPARE(page->width(), 90.0);
    QQuickItem *title = itemById(listRows().at(0), QStringLiteral("name"));
    QVERIFY(title);
    QTRY_VERIFY(title->property("truncated").toBool());
    // An elided text reports the width it really draws, ellipsis included. The check of the width
    // below rules out a title squeezed to nothing.
    QVERIFY(title->property("contentWidth").toReal() <= title->width());
    QVERIFY(title->width() > 0);
}

QTEST_MAIN(TestTotalPage)
void TestTotalPage::rowsOnScreenFollowReports_data()
{
    QTest::addColumn<int>("firstRow");
    QTest::newRow("list top") << 0;
    QTest::newRow("middle") << 20;
    // A negative row asks for the end of the page, which depends on the height of the view and is
    // worked out in the test.
    QTest::newRow("page end") << -1;
}

// Wherever the page is scrolled to, the rows on screen show their satellites,
// also after later reports change them.
void TestTotalPage::rowsOnScreenFollowReports()
{
    QFETCH(int, firstRow);
    showSatellites(40);
    QQuickItem *scroller = itemById(page, QStringLiteral("scroller"));
    // The largest contentY: the bottom of the column then meets the bottom of the view.
    const qreal end = layout->height() - scroller->height();
    // The rows are 150 high, so row 20 is 3000 below the top of the list. The page is scrolled
    // only here, so the second report has to change rows already on screen.
    scrollTo(firstRow < 0 ? end : list->y() + firstRow * 150.0);
    for (int report = 0; report < 2; ++report) {
        QList<QGeoSatelliteInfo> infos;
        // The second report raises each strength by 7: satellite 1 goes from 21 to 28.
        for (int i = 1; i <= 40; ++i)
            infos << scriptedSatellite(i, 20 + i + report * 7);
        ScriptedPositioning::instance().emitInView(infos);
        settle();
        // The view and the rows sit under different parents, so both are mapped to scene
        // coordinates before they are compared.
        const QRectF screen
            = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        int onScreen = 0;
        // The list is as tall as all its rows, so rows off screen are expected to have delegates
        // as well; the test below skips those.
        const QList<QQuickItem *> delegates = listRows();
        for (int i = 0; i < delegates.size(); ++i) {
            if (!delegates.at(i)
                     ->mapRectToScene(delegates.at(i)->boundingRect())
                     .intersects(screen))
                continue;
            ++onScreen;
            QCOMPARE(itemById(delegates.at(i), QStringLiteral("name"))->property("text"),
                     QVariant(QStringLiteral("Satellite %1").arg(i + 1)));
            // Row 20 is satellite 21, with strength 41 in the first report and 48 in the second.
            // The line break in the expected text ends the number, so 41 does not match 410.
            const QString description = itemById(delegates.at(i), QStringLiteral("description"))
                                            ->property("text")
                                            .toString();
            QVERIFY2(description.startsWith(
                         QStringLiteral("Strength: %1\n").arg(20 + i + 1 + report * 7)),
                     qPrintable(description));
        }
        // Guards against a loop that skipped every row. A view 470 high filled by the list shows
        // at least three rows of 150.
        QVERIFY(onScreen >= 3);
    }
}

#include "tst_totalpage.moc"
