// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop.h"
#include "mainwindowfixture.h"
#include "pagetestmain.h"
#include "positioningsystemmodel.h"
#include "qmlitems.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QGeoPositionInfo>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

class TestMainPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { verifyNoQmlWarnings(); }
    void fixIndicator_data();
    void fixIndicator();
    void firstTitleOffset_data();
    void firstTitleOffset();
    void titleClickSelectsPage_data();
    void titleClickSelectsPage();
    void exitQuitsInFullScreen();
    void errorNotice();
    void accessibleTexts();
    void hiddenPagesCatchUp();
    void titlesAreTabs();
    void keysSwitchPages_data();
    void keysSwitchPages();
    void titleWidths_data();
    void titleWidths();
    void fadeOverBackground_data();
    void fadeOverBackground();
    void resizeKeepsPage();
    void swipe_data();
    void swipe();
    void pageMoveDuration_data();
    void pageMoveDuration();
    void titleBarPixels();

private:
    QList<QQuickItem *> titles() const;
    void setFullScreen(bool fullScreen);
    void selectPage(int index);
    void focusOnPages();
    QImage windowPicture() const;
    QImage stripPicture() const;
    bool anyPageLayered() const;

    std::unique_ptr<MainWindowFixture> fixture;
    QQuickItem *toolbarList = nullptr;
    QQuickItem *chartList = nullptr;
};

void TestMainPage::initTestCase()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->load());
    // The error notice outlives the restart; no need to wait the full 5 s for it.
    SatelliteModel::instance()->setErrorRestartDelay(100);
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *> {
             SatelliteModel::instance(), PositioningSystemModel::instance() })
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model);
    toolbarList = fixture->item(QStringLiteral("toolbarList"));
    chartList = fixture->item(QStringLiteral("chartList"));
    QVERIFY(toolbarList);
    QVERIFY(chartList);
    QCOMPARE(toolbarList->property("currentIndex").toInt(), 0);
    QCOMPARE(chartList->property("currentIndex").toInt(), 0);
}

void TestMainPage::cleanupTestCase()
{
    fixture.reset();
}

QList<QQuickItem *> TestMainPage::titles() const
{
    QList<QQuickItem *> result;
    const QList<QQuickItem *> children
        = toolbarList->property("contentItem").value<QQuickItem *>()->childItems();
    for (QQuickItem *child : children) {
        if (child->property("text").isValid())
            result.append(child);
    }
    std::sort(result.begin(), result.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    return result;
}

void TestMainPage::setFullScreen(bool fullScreen)
{
    fixture->window()->setVisibility(fullScreen ? QWindow::FullScreen : QWindow::Windowed);
    QTRY_COMPARE(toolbarList->property("count").toInt(), fullScreen ? 4 : 3);
    QTRY_COMPARE(titles().size(), fullScreen ? 4 : 3);
}

void TestMainPage::fixIndicator_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<QString>("text");

    const double nan = qQNaN();
    QTest::newRow("all three") << 52.5 << 13.4 << 34.0 << "3D FIX";
    QTest::newRow("no altitude") << 52.5 << 13.4 << nan << "2D FIX";
    QTest::newRow("no latitude") << nan << 13.4 << 34.0 << "NO FIX";
    QTest::newRow("no longitude") << 52.5 << nan << 34.0 << "NO FIX";
    QTest::newRow("zero is a value") << 0.0 << 0.0 << 0.0 << "3D FIX";
    QTest::newRow("nothing") << nan << nan << nan << "NO FIX";
}

void TestMainPage::fixIndicator()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(QString, text);

    QQuickItem *gpsFix = fixture->item(QStringLiteral("gpsFix"));
    QVERIFY(gpsFix);
    // A new time stamp each row: the model ignores a repeated update.
    static int seconds = 0;
    const QDateTime time = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).addSecs(++seconds);
    QGeoCoordinate coordinate(latitude, longitude);
    if (!qIsNaN(altitude))
        coordinate.setAltitude(altitude);
    ScriptedPositioning::instance().emitPosition(QGeoPositionInfo(coordinate, time));
    QCOMPARE(gpsFix->property("text").toString(), text);

    // Right end of the bar, ten pixels in.
    QQuickItem *mainTitle = fixture->item(QStringLiteral("mainTitle"));
    QCOMPARE(gpsFix->x() + gpsFix->width(), mainTitle->width() - 10);
    QCOMPARE(toolbarList->width(), gpsFix->x() - 10);
}

void TestMainPage::firstTitleOffset_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("windowed") << false << 0.3
                              << QString::fromLatin1("RADAR CHART TOTAL").split(QLatin1Char(' '));
    QTest::newRow("full screen")
        << true << 0.1 << QString::fromLatin1("RADAR CHART TOTAL EXIT").split(QLatin1Char(' '));
    QTest::newRow("windowed again")
        << false << 0.3 << QString::fromLatin1("RADAR CHART TOTAL").split(QLatin1Char(' '));
}

void TestMainPage::firstTitleOffset()
{
    QFETCH(bool, fullScreen);
    QFETCH(double, fraction);
    QFETCH(QStringList, texts);

    setFullScreen(fullScreen);
    const QList<QQuickItem *> items = titles();
    QStringList shown;
    for (QQuickItem *title : items)
        shown << title->property("text").toString();
    QCOMPARE(shown, texts);
    QTRY_COMPARE(items.first()->mapToItem(toolbarList, QPointF(0, 0)).x(),
                 toolbarList->width() * fraction);

    // Whatever title ends up selected, the strip shows its page.
    const int current = toolbarList->property("currentIndex").toInt();
    QVERIFY(current >= 0 && current < 3);
    QCOMPARE(chartList->property("currentIndex").toInt(), current);
}

void TestMainPage::titleClickSelectsPage_data()
{
    QTest::addColumn<int>("index");

    QTest::newRow("total") << 2;
    QTest::newRow("chart") << 1;
    QTest::newRow("radar, two pages back") << 0;
}

void TestMainPage::titleClickSelectsPage()
{
    QFETCH(int, index);

    setFullScreen(false);
    QSignalSpy quitSpy(&fixture->engine(), &QQmlEngine::quit);
    QQuickItem *title = titles().at(index);
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(title));

    QCOMPARE(toolbarList->property("currentIndex").toInt(), index);
    QCOMPARE(chartList->property("currentIndex").toInt(), index);
    QTRY_COMPARE(chartList->property("contentX").toDouble(), index * chartList->width());

    // The selection bar slides under the title.
    QQuickItem *bar = toolbarList->property("highlightItem").value<QQuickItem *>();
    QVERIFY(bar);
    QTRY_COMPARE(bar->x(), title->x());
    QTRY_COMPARE(bar->width(), title->width());
    QCOMPARE(bar->height(), 5.0);
    QCOMPARE(bar->mapToItem(toolbarList, QPointF(0, bar->height())).y(), toolbarList->height());

    // Only the current page is opaque and takes input; a page two away is faded out.
    const QList<QQuickItem *> pages
        = chartList->property("contentItem").value<QQuickItem *>()->childItems();
    int loaders = 0;
    for (QQuickItem *page : pages) {
        if (!page->property("isAwayFromCurrentIndex").isValid())
            continue;
        ++loaders;
        const int pageIndex = qRound(page->x() / chartList->width());
        QCOMPARE(page->isEnabled(), pageIndex == index);
        QTRY_COMPARE(page->opacity(), pageIndex == index ? 1.0 : 0.0);
        // Out of sight at rest, a page is not drawn.
        QCOMPARE(page->isVisible(), pageIndex == index);
    }
    QCOMPARE(loaders, 3);
    QCOMPARE(quitSpy.count(), 0);
}

void TestMainPage::exitQuitsInFullScreen()
{
    setFullScreen(true);
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(titles().at(1)));
    QTRY_COMPARE(chartList->property("currentIndex").toInt(), 1);

    QSignalSpy quitSpy(&fixture->engine(), &QQmlEngine::quit);
    QSignalSpy stripSpy(chartList, SIGNAL(currentIndexChanged()));
    QQuickItem *exit = titles().at(3);
    QCOMPARE(exit->property("text").toString(), QStringLiteral("EXIT"));
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(exit));
    QCOMPARE(quitSpy.count(), 1);
    QCOMPARE(toolbarList->property("currentIndex").toInt(), 1);
    QCOMPARE(chartList->property("currentIndex").toInt(), 1);
    QCOMPARE(stripSpy.count(), 0);
    setFullScreen(false);
}

// For the keyboard and for assistive technology the titles are page tabs: Tab
// goes along them and shows where it is, Space selects one, a press action
// selects one, or quits from Exit; a click shows no focus.
void TestMainPage::titlesAreTabs()
{
    setFullScreen(true);
    selectPage(0);
    QQuickWindow *window = fixture->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QAccessible::setActive(true);
    const QList<QQuickItem *> items = titles();
    const auto focusShown = [this](QQuickItem *title) {
        const QList<QQuickItem *> children = title->childItems();
        return std::count_if(children.cbegin(), children.cend(),
                             [](QQuickItem *child) {
                                 return child->isVisible() && child->property("border").isValid();
                             })
            == 1;
    };

    const QStringList names { QStringLiteral("RADAR"), QStringLiteral("CHART"),
                              QStringLiteral("TOTAL"), QStringLiteral("EXIT") };
    for (int i = 0; i < items.size(); ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *title = items.at(i);
        QVERIFY2(title->hasActiveFocus(), qPrintable(names.at(i)));
        QVERIFY(focusShown(title));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(title);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), names.at(i));
        QCOMPARE(accessible->role(), i < 3 ? QAccessible::PageTab : QAccessible::Button);
        QVERIFY(accessible->state().focused);
        QCOMPARE(accessible->state().selected, i == 0);
        // The text is the title's own, not a second object to read out.
        QCOMPARE(accessible->childCount(), 0);
        QVERIFY(accessible->actionInterface());
    }

    // Space on the focused title, back on CHART.
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(items.at(1)->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(chartList->property("currentIndex").toInt(), 1);
    QVERIFY(QAccessible::queryAccessibleInterface(items.at(1))->state().selected);
    QVERIFY(!QAccessible::queryAccessibleInterface(items.at(0))->state().selected);

    // A screen reader's press action.
    QSignalSpy quitSpy(&fixture->engine(), &QQmlEngine::quit);
    QAccessibleInterface *total = QAccessible::queryAccessibleInterface(items.at(2));
    total->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(chartList->property("currentIndex").toInt(), 2);
    QCOMPARE(quitSpy.count(), 0);
    QAccessibleInterface *exit = QAccessible::queryAccessibleInterface(items.at(3));
    exit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(quitSpy.count(), 1);
    QCOMPARE(chartList->property("currentIndex").toInt(), 2);

    // A click selects without taking the focus from the page.
    focusOnPages();
    selectPage(0);
    for (QQuickItem *title : items) {
        QVERIFY(!title->hasActiveFocus());
        QVERIFY(!focusShown(title));
    }
    QAccessible::setActive(false);
    setFullScreen(false);
}

void TestMainPage::keysSwitchPages_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QString>("focus"); // "page", "title" or "button" on the totals page
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("right") << false << "page" << 0 << int(Qt::Key_Right) << none << 1;
    QTest::newRow("right from the last") << false << "page" << 2 << int(Qt::Key_Right) << none << 0;
    QTest::newRow("left from the first") << false << "page" << 0 << int(Qt::Key_Left) << none << 2;
    QTest::newRow("right on a title") << false << "title" << 1 << int(Qt::Key_Right) << none << 2;
    QTest::newRow("left on the totals page's button")
        << false << "button" << 2 << int(Qt::Key_Left) << none << 1;
    QTest::newRow("ctrl+tab") << false << "page" << 1 << int(Qt::Key_Tab) << ctrl << 2;
    QTest::newRow("ctrl+tab on the totals page's button")
        << false << "button" << 2 << int(Qt::Key_Tab) << ctrl << 0;
    // X11 reports Shift+Tab as Backtab.
    QTest::newRow("ctrl+shift+tab")
        << false << "page" << 0 << int(Qt::Key_Backtab) << ctrlShift << 2;
    QTest::newRow("ctrl+shift+tab on a title")
        << false << "title" << 2 << int(Qt::Key_Backtab) << ctrlShift << 1;
    QTest::newRow("ctrl+shift+tab as tab")
        << false << "page" << 1 << int(Qt::Key_Tab) << ctrlShift << 0;
    QTest::newRow("right in full screen, past exit")
        << true << "title" << 2 << int(Qt::Key_Right) << none << 0;
    QTest::newRow("ctrl+tab in full screen, past exit")
        << true << "page" << 2 << int(Qt::Key_Tab) << ctrl << 0;
}

void TestMainPage::keysSwitchPages()
{
    QFETCH(bool, fullScreen);
    QFETCH(QString, focus);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);

    setFullScreen(fullScreen);
    QQuickWindow *window = fixture->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    selectPage(from);
    QQuickItem *focused = focus == QLatin1String("title") ? titles().at(from)
        : focus == QLatin1String("button") ? fixture->item(QStringLiteral("copyCoordinatesBtn"))
                                           : chartList;
    focused->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(focused->hasActiveFocus());
    QSignalSpy quitSpy(&fixture->engine(), &QQmlEngine::quit);

    QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(toolbarList->property("currentIndex").toInt(), to);
    QCOMPARE(chartList->property("currentIndex").toInt(), to);
    QTRY_COMPARE(chartList->property("contentX").toDouble(), to * chartList->width());
    QCOMPARE(quitSpy.count(), 0);
    // A focused title hands the focus on to the new one.
    if (focus == QLatin1String("title"))
        QVERIFY(titles().at(to)->hasActiveFocus());
}

// Away from the titles, as for a user who never pressed Tab.
void TestMainPage::focusOnPages()
{
    chartList->forceActiveFocus();
    QVERIFY(chartList->hasActiveFocus());
}

void TestMainPage::titleWidths_data()
{
    QTest::addColumn<double>("textWidth");
    QTest::addColumn<double>("titleWidth");

    // 0 keeps the title's own text.
    QTest::newRow("short title") << 0.0 << 100.0;
    QTest::newRow("70 px text") << 70.0 << 110.0;
}

// Last: it takes over the bindings of the list's width and a title's text.
void TestMainPage::titleWidths()
{
    QFETCH(double, textWidth);
    QFETCH(double, titleWidth);

    toolbarList->setWidth(500);
    QQuickItem *title = titles().at(0);
    QQuickItem *label = fixture->item(QStringLiteral("titleLabel"), title);
    QVERIFY(label);
    if (textWidth > 0) {
        // Bring the text to the wanted width by its font size and letter spacing.
        label->setProperty("text", QStringLiteral("RADAR"));
        QFont font = label->property("font").value<QFont>();
        for (int size = 8; size < 60; ++size) {
            font.setPixelSize(size);
            label->setProperty("font", font);
            if (label->property("contentWidth").toDouble() > textWidth - 5)
                break;
        }
        const double missing = textWidth - label->property("contentWidth").toDouble();
        font.setLetterSpacing(QFont::AbsoluteSpacing, missing / 5);
        label->setProperty("font", font);
        QVERIFY(qAbs(label->property("contentWidth").toDouble() - textWidth) < 0.5);
    }
    QVERIFY(qAbs(title->width() - titleWidth) < 0.5);
    for (QQuickItem *other : titles())
        QVERIFY(other->width() >= 100);
}

void TestMainPage::selectPage(int index)
{
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(titles().at(index)));
    QTRY_COMPARE(chartList->property("contentX").toDouble(), index * chartList->width());
}

// Reports that arrive while a page is out of sight show on it when it comes back.
void TestMainPage::hiddenPagesCatchUp()
{
    setFullScreen(false);
    const auto select = [this](int index) { selectPage(index); };
    const auto barIds = [this] {
        QList<int> ids;
        for (QQuickItem *label : fixture->items(QStringLiteral("satIdLabel")))
            ids << label->property("text").toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    QList<QGeoSatelliteInfo> first, second;
    QList<int> secondIds;
    for (int id = 1; id <= 8; ++id) {
        if (id <= 3)
            first << scriptedSatellite(id, 10 * id);
        second << scriptedSatellite(id + 20, 5 * id);
        secondIds << id + 20;
    }
    select(1);
    ScriptedPositioning::instance().emitInView(first);
    QTRY_COMPARE(barIds(), QList<int>({ 1, 2, 3 }));

    select(0);
    ScriptedPositioning::instance().emitInView(second);
    select(1);
    QTRY_COMPARE(barIds(), secondIds);
    select(0);
}

// A source error shows over whichever page is current until a source reports again.
void TestMainPage::errorNotice()
{
    setFullScreen(false);
    QQuickItem *notice = fixture->item(QStringLiteral("errorNotice"));
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());
    const auto title = [this] {
        return fixture->item(QStringLiteral("errorTitle"))->property("text").toString();
    };
    const auto message = [this] {
        return fixture->item(QStringLiteral("errorMessage"))->property("text").toString();
    };
    ScriptedPositioning &positioning = ScriptedPositioning::instance();

    positioning.reset();
    positioning.emitError(QGeoSatelliteInfoSource::AccessError);
    QCOMPARE(title(), QStringLiteral("Error!"));
    QCOMPARE(message(),
             QStringLiteral("Can't connect to the backend of the satellite. Permission denied."));
    const QRectF strip = chartList->mapRectToScene(QRectF(QPointF(), chartList->size()));
    for (int page : { 1, 2, 0 }) {
        selectPage(page);
        QVERIFY(notice->isVisible());
        // Centred near the top of the page area, above the page.
        const QRectF area = notice->mapRectToScene(QRectF(QPointF(), notice->size()));
        QVERIFY(strip.contains(area));
        QCOMPARE(area.top(), strip.top() + 10);
        QVERIFY(qAbs(area.center().x() - strip.center().x()) <= 0.5);
        QQuickItem *pageArea = chartList->parentItem();
        const QPointF centre = pageArea->mapFromScene(area.center());
        QCOMPARE(pageArea->childAt(centre.x(), centre.y()), notice);
    }

    // It outlasts the restart, while no report comes.
    QTRY_VERIFY(!positioning.callsOf(QStringLiteral("satellite"), QStringLiteral("startUpdates"))
                     .isEmpty());
    QVERIFY(notice->isVisible());
    // A newer error replaces it.
    positioning.emitError(QGeoSatelliteInfoSource::UnknownSourceError);
    QCOMPARE(fixture->items(QStringLiteral("errorMessage")).size(), 1);
    QCOMPARE(message(), QStringLiteral("Unknown error!"));
    QVERIFY(notice->isVisible());
    // A report ends it: in view or in use.
    positioning.emitInView({ scriptedSatellite(4, 30) });
    QVERIFY(!notice->isVisible());
    positioning.emitError(QGeoSatelliteInfoSource::ClosedError);
    QVERIFY(notice->isVisible());
    positioning.emitInUse({});
    QVERIFY(!notice->isVisible());
    // Or a fix, from a receiver that sends no satellites.
    positioning.emitError(QGeoSatelliteInfoSource::ClosedError);
    QVERIFY(notice->isVisible());
    positioning.emitPosition(
        QGeoPositionInfo(QGeoCoordinate(52.52, 13.405), QDateTime::currentDateTimeUtc()));
    QVERIFY(!notice->isVisible());

    // A click on it closes it.
    positioning.emitError(QGeoSatelliteInfoSource::ClosedError);
    QCOMPARE(message(), QStringLiteral("The satellite backend closed the connection."));
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(notice));
    QVERIFY(!notice->isVisible());
}

// With assistive technology on, every text on every page says what it shows,
// and every control says what it does.
void TestMainPage::accessibleTexts()
{
    setFullScreen(false);
    QAccessible::setActive(true);
    const QList<QGeoSatelliteInfo> sky = scriptedSky(12);
    ScriptedPositioning::instance().emitInView(sky);
    ScriptedPositioning::instance().emitInUse(scriptedInUse(sky));
    ScriptedPositioning::instance().emitPosition(QGeoPositionInfo(
        QGeoCoordinate(52.52, 13.405, 34), QDateTime(QDate(2024, 5, 2), QTime(12, 0), Qt::UTC)));
    ScriptedPositioning::instance().emitError(QGeoSatelliteInfoSource::ClosedError);

    int texts = 0;
    int controls = 0;
    const auto check = [&] {
        QList<QQuickItem *> pending { fixture->window()->contentItem() };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item->isVisible())
                continue;
            pending += item->childItems();
            const bool isText = item->inherits("QQuickText");
            // Buttons, and the titles: what Tab reaches.
            const bool isControl = !isText && item->activeFocusOnTab();
            const QString text = item->property("text").toString();
            // Rows of the satellite list out of sight leave their texts empty.
            if ((!isText && !isControl) || text.isEmpty())
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(accessible, qPrintable(text));
            QCOMPARE(accessible->text(QAccessible::Name), text);
            if (isText)
                QCOMPARE(accessible->role(), QAccessible::StaticText);
            else
                QVERIFY2(accessible->role() == QAccessible::Button
                             || accessible->role() == QAccessible::PageTab,
                         qPrintable(text));
            ++(isText ? texts : controls);
        }
    };
    for (int page = 0; page < 3; ++page) {
        selectPage(page);
        check();
    }
    // Down to the satellite rows.
    QObject *flickable
        = fixture->item(QStringLiteral("scroller"))->property("contentItem").value<QObject *>();
    flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - 400);
    QTRY_VERIFY(!fixture->items(QStringLiteral("description")).isEmpty()
                && !fixture->items(QStringLiteral("description"))
                        .constLast()
                        ->property("text")
                        .toString()
                        .isEmpty());
    check();
    flickable->setProperty("contentY", 0);
    // The notice, the titles, the legend, the satellites, the chart, the totals and their rows.
    QVERIFY2(texts > 100, qPrintable(QString::number(texts)));
    QVERIFY(controls > 3); // the titles and the copy button

    QQuickItem *notice = fixture->item(QStringLiteral("errorNotice"));
    QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(notice);
    QVERIFY(alert);
    QCOMPARE(alert->role(), QAccessible::AlertMessage);
    QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Error!"));
    QCOMPARE(alert->text(QAccessible::Description),
             QStringLiteral("The satellite backend closed the connection."));
    QAccessibleActionInterface *actions = alert->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!notice->isVisible());
    QAccessible::setActive(false);
    selectPage(0);
}

// What the X server shows once the window stops drawing, not a fresh rendering:
// the renderer may paint a frame differently from its grab.
QImage TestMainPage::windowPicture() const
{
    QSignalSpy frames(fixture->window(), &QQuickWindow::frameSwapped);
    int seen = -1;
    for (int wait = 0; wait < 50 && frames.count() != seen; ++wait) {
        seen = frames.count();
        QTest::qWait(100);
    }
    return Desktop::screenshot(QString::number(fixture->window()->winId()))
        .convertToFormat(QImage::Format_RGB32);
}

QImage TestMainPage::stripPicture() const
{
    return windowPicture().copy(
        chartList->mapRectToScene(QRectF(QPointF(), chartList->size())).toRect());
}

// Whether any page draws through a layer. (The layers' own items come and go
// beside the pages.)
bool TestMainPage::anyPageLayered() const
{
    const QList<QQuickItem *> items
        = chartList->property("contentItem").value<QQuickItem *>()->childItems();
    return std::any_of(items.cbegin(), items.cend(), [](QQuickItem *item) {
        return item->property("isAwayFromCurrentIndex").isValid()
            && QQmlProperty::read(item, QStringLiteral("layer.enabled")).toBool();
    });
}

void TestMainPage::fadeOverBackground_data()
{
    QTest::addColumn<int>("from");

    QTest::newRow("radar and chart") << 0;
    QTest::newRow("chart and totals") << 1;
}

// Half-way between two pages each shows at half its opacity over the page's
// background: where a page draws nothing the background shows unchanged, never
// darkened, and what a page draws still shows. (Not pixel for pixel: half-way,
// one of the two pages is not the current one, and its texts are greyed.)
void TestMainPage::fadeOverBackground()
{
    QFETCH(int, from);

    if (fixture->window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        QSKIP("OpenGL fades the pages item by item, through each other, not as one picture");
    QList<QGeoSatelliteInfo> inView;
    for (int id = 1; id <= 12; ++id)
        inView << scriptedSatellite(id, 8 * id);
    ScriptedPositioning::instance().emitInView(inView);
    ScriptedPositioning::instance().emitInUse(inView.mid(0, 4));
    QImage rest[2];
    for (int k : { 0, 1 }) {
        selectPage(from + k);
        // At rest no page keeps a layer: its picture and its memory are the ones without.
        QTRY_VERIFY(!anyPageLayered());
        rest[k] = stripPicture();
    }

    // The page's background: its control's palette, wherever the strip sits in it.
    QQuickItem *control = chartList->parentItem();
    while (control && !control->property("palette").isValid())
        control = control->parentItem();
    QVERIFY(control);
    const QRgb background
        = control->property("palette").value<QPalette>().color(QPalette::Window).rgb();
    const int width = rest[0].width();
    const int half = width / 2;
    chartList->setProperty("contentX", from * chartList->width() + half);
    const QImage fading = stripPicture();
    QCOMPARE(anyPageLayered(), true);
    chartList->setProperty("contentX", from * chartList->width());
    selectPage(0);
    QCOMPARE(fading.size(), rest[0].size());

    const auto differs = [](QRgb a, QRgb b) {
        return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                    qAbs(qBlue(a) - qBlue(b)))
            > 3;
    };
    // The left half shows the right half of the first page, and so on.
    const auto atRest = [&](int x, int y) {
        x = qBound(0, x, width - 1);
        y = qBound(0, y, fading.height() - 1);
        return x < half ? rest[0].pixel(x + width - half, y) : rest[1].pixel(x - half, y);
    };
    // Edges may spread by a pixel: a layer places glyphs a fraction apart.
    const auto drawnNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (differs(atRest(x + dx, y + dy), background))
                    return true;
            }
        }
        return false;
    };
    int drawn = 0;
    int stillShown = 0;
    QString darkened;
    for (int y = 0; y < fading.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb got = fading.pixel(x, y);
            if (differs(atRest(x, y), background)) {
                ++drawn;
                stillShown += differs(got, background);
            } else if (differs(got, background) && darkened.isEmpty() && !drawnNear(x, y)) {
                darkened = QStringLiteral("(%1, %2) is %3 half-way")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(got).name());
            }
        }
    }
    QVERIFY2(darkened.isEmpty(), qPrintable(darkened));
    QVERIFY(drawn > fading.width() * fading.height() / 10);
    QVERIFY2(stillShown > drawn * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2 drawn pixels shown").arg(stillShown).arg(drawn)));
}

// A resize shifts the strip under its current page, which stays whole and draws
// through no layer: that would cost a whole page's repaint at each change.
void TestMainPage::resizeKeepsPage()
{
    selectPage(2);
    QTRY_VERIFY(!anyPageLayered());
    for (int width = 520; width <= 700; width += 60) {
        fixture->window()->resize(width, 500);
        QTRY_COMPARE(chartList->width(), qreal(width));
        auto *page = chartList->property("currentItem").value<QQuickItem *>();
        QVERIFY(page);
        QTRY_COMPARE(page->width(), qreal(width));
        QTRY_COMPARE(page->opacity(), 1.0);
        QVERIFY(!anyPageLayered());
    }
    fixture->window()->resize(500, 500);
    QTRY_COMPARE(chartList->width(), 500.0);
    // And a move after it ends as any other, without a layer.
    chartList->setProperty("currentIndex", 0);
    QTRY_COMPARE(chartList->property("currentItem").value<QQuickItem *>()->opacity(), 1.0);
    QTRY_VERIFY(!anyPageLayered());
}

void TestMainPage::swipe_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("distance"); // leftwards, towards the next page
    QTest::addColumn<int>("stepMsec"); // between two of the ten moves
    QTest::addColumn<int>("to");

    QTest::newRow("slow, past half way") << 0 << 300 << 30 << 1;
    QTest::newRow("slow, back") << 1 << -300 << 30 << 0;
    QTest::newRow("quick flick from the radar stops on the chart") << 0 << 400 << 1 << 1;
    QTest::newRow("quick flick back from the totals stops on the chart") << 2 << -400 << 1 << 1;
    QTest::newRow("before the first page") << 0 << -300 << 30 << 0;
    QTest::newRow("past the last page") << 2 << 300 << 30 << 2;
    QTest::newRow("quick flick past the last page") << 2 << 400 << 1 << 2;
}

// A swipe with the pointer, press, moves and release, as a user drags the
// strip: it settles on a page at most one from where it was, and never shows
// anything before the first page or after the last.
void TestMainPage::swipe()
{
    QFETCH(int, from);
    QFETCH(int, distance);
    QFETCH(int, stepMsec);
    QFETCH(int, to);

    setFullScreen(false);
    selectPage(from);
    const double width = chartList->width();
    double least = chartList->property("contentX").toDouble();
    double most = least;
    const auto sample = [&] {
        const double x = chartList->property("contentX").toDouble();
        least = qMin(least, x);
        most = qMax(most, x);
    };
    const QMetaObject::Connection frames
        = connect(fixture->window(), &QQuickWindow::frameSwapped, this, sample);

    QQuickWindow *window = fixture->window();
    QPoint point = MainWindowFixture::sceneCentre(chartList);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, point);
    for (int step = 0; step < 10; ++step) {
        point.rx() -= distance / 10;
        QTest::mouseMove(window, point, stepMsec);
        sample();
    }
    // A slow drag rests before the release, so that it does not flick.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, point, stepMsec > 1 ? 200 : 0);
    QTRY_COMPARE(chartList->property("moving").toBool(), false);
    disconnect(frames);

    QCOMPARE(chartList->property("contentX").toDouble(), to * width);
    QCOMPARE(chartList->property("currentIndex").toInt(), to);
    QCOMPARE(toolbarList->property("currentIndex").toInt(), to);
    QVERIFY2(least >= 0 && most <= 2 * width,
             qPrintable(QStringLiteral("the strip went from %1 to %2").arg(least).arg(most)));
}

void TestMainPage::pageMoveDuration_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("next page") << 0 << 1;
    QTest::newRow("two pages on") << 0 << 2;
    QTest::newRow("two pages back") << 2 << 0;
}

// After a click on a title the strip moves to its page in half a second,
// however far: from the click to the first frame with the page at rest. (A
// late frame on a loaded machine can only add to it.)
void TestMainPage::pageMoveDuration()
{
    QFETCH(int, from);
    QFETCH(int, to);

    setFullScreen(false);
    selectPage(from);
    // Animation time, as the frames count it: the clock under the software
    // renderer, one display refresh a frame under OpenGL's render thread.
    QVariantAnimation reference;
    reference.setDuration(10000);
    reference.setStartValue(0.0);
    reference.setEndValue(1.0);
    const double target = to * chartList->width();
    int arrived = -1;
    int ticks = 0;
    connect(&reference, &QVariantAnimation::valueChanged, this, [&] {
        if (arrived < 0 && chartList->property("contentX").toDouble() == target)
            arrived = reference.currentTime();
        ++ticks;
    });
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(titles().at(to)));
    reference.start();
    QTRY_VERIFY(arrived >= 0);
    qInfo("at rest after %d ms of animation time, %d animation frames", arrived, ticks);
    QVERIFY2(arrived >= 450 && arrived <= 800, qPrintable(QString::number(arrived)));
}

// What the X server shows at the title bar's right end: the fix indicator in
// dark grey, and the fade square, the bar's colour next to the indicator and
// clear towards the titles, over a title pushed under it as a drag would.
void TestMainPage::titleBarPixels()
{
    setFullScreen(false);
    selectPage(0);
    QQuickItem *mainTitle = fixture->item(QStringLiteral("mainTitle"));
    QQuickItem *gpsFix = fixture->item(QStringLiteral("gpsFix"));
    QVERIFY(mainTitle && gpsFix);
    QQuickItem *square = nullptr;
    for (QQuickItem *child : mainTitle->childItems()) {
        if (child != toolbarList && child != gpsFix)
            square = child;
    }
    QVERIFY(square);
    // Its bounds on the screen, whatever its rotation.
    const QRectF fadeF = square->mapRectToScene(QRectF(QPointF(), square->size()));
    const QRect fade = fadeF.toRect();
    QCOMPARE(fade.size(), QSize(30, 30));
    QCOMPARE(fade.right() + 1, qRound(sceneRect(gpsFix).left()));

    const double contentX = toolbarList->property("contentX").toDouble();
    QQuickItem *last = titles().last();
    toolbarList->setProperty("contentX",
                             contentX + sceneRect(last).center().x() - fadeF.center().x());
    const QImage shot = windowPicture();
    toolbarList->setProperty("contentX", contentX);

    const QColor bar("#4a7fd4");
    const auto distance = [](QRgb a, const QColor &b) {
        return qMax(qMax(qAbs(qRed(a) - b.red()), qAbs(qGreen(a) - b.green())),
                    qAbs(qBlue(a) - b.blue()));
    };
    // Left: the white title shows through; right: only the bar's colour.
    int bright = 0;
    int tinted = 0;
    for (int y = fade.top(); y <= fade.bottom(); ++y) {
        for (int x = fade.left(); x < fade.left() + 8; ++x)
            bright += qGray(shot.pixel(x, y)) > qGray(bar.rgb()) + 60;
        for (int x = fade.right() - 3; x <= fade.right(); ++x)
            tinted += distance(shot.pixel(x, y), bar) > 30;
    }
    QVERIFY2(bright >= 5, qPrintable(QString::number(bright)));
    QCOMPARE(tinted, 0);

    // The darkest pixel of the indicator's text is its colour.
    const QRect fix = sceneRect(gpsFix).toRect() & shot.rect();
    QRgb darkest = bar.rgb();
    for (int y = fix.top(); y <= fix.bottom(); ++y) {
        for (int x = fix.left(); x <= fix.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < qGray(darkest))
                darkest = shot.pixel(x, y);
        }
    }
    QVERIFY2(distance(darkest, QColor("#333")) <= 24, qPrintable(QColor(darkest).name()));
}

KIV_PAGE_TEST_MAIN(TestMainPage, QStringLiteral("fadeOverBackground"))
#include "tst_mainpage.moc"
