// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindowfixture.h"
#include "qmlitems.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Without a satellite source the pages give way to a notice.
class TestUnavailable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest runs this after each test function, so a QML warning counts against the test that
    // raised it.
    void cleanup() { verifyNoQmlWarnings(); }
    void pagesWithdrawn();
    void titlesIgnoreClicksAndKeys();

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

void TestUnavailable::initTestCase()
{
    // Set before the fixture loads the window, so that no satellite source is on offer when the
    // model first looks for one.
    ScriptedPositioning::instance().satelliteSourceAvailable = false;
    fixture = std::make_unique<MainWindowFixture>();
    // A failure in initTestCase() makes QtTest skip the test functions, so they can rely on a
    // loaded window.
    QVERIFY(fixture->load());
    // The model is also the tester's parent and so deletes it; until then the tester checks the
    // model whenever it signals a change.
    new QAbstractItemModelTester(SatelliteModel::instance(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 SatelliteModel::instance());
    QVERIFY(SatelliteModel::instance()->unavailable());
}

void TestUnavailable::cleanupTestCase()
{
    fixture.reset();
}

void TestUnavailable::pagesWithdrawn()
{
    QQuickItem *chartList = fixture->item(QStringLiteral("chartList"));
    // Both getters give the effective state, which a disabled or hidden ancestor also brings
    // about.
    QVERIFY(!chartList->isEnabled());
    QVERIFY(!chartList->isVisible());
    QVERIFY(!fixture->item(QStringLiteral("toolbarList"))->isEnabled());

    // The bar stays, with the fix indicator, drawn over the notice.
    QQuickItem *mainTitle = fixture->item(QStringLiteral("mainTitle"));
    QVERIFY(mainTitle->isVisible());
    QCOMPARE(mainTitle->height(), 30.0);
    QCOMPARE(fixture->item(QStringLiteral("gpsFix"))->property("text").toString(),
             QStringLiteral("NO FIX"));

    QQuickItem *notice = nullptr;
    // The notice is found by its text among the title's siblings. Sharing a parent is also what
    // lets the z values below decide which is drawn on top.
    for (QQuickItem *child : mainTitle->parentItem()->childItems()) {
        if (child->property("text").toString() == QLatin1String("SATELLITES BACKEND UNAVAILABLE"))
            notice = child;
    }
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->z() < mainTitle->z());
    QCOMPARE(notice->property("font").value<QFont>().pixelSize(), 26);
    // Centred in the whole page area, under the title bar too.
    QCOMPARE(notice->size(), QSizeF(fixture->window()->size()));
    // With the size equal to the window's, an origin at 0,0 means that the notice covers the
    // window exactly.
    QCOMPARE(notice->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    QCOMPARE(notice->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    QCOMPARE(notice->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
}

void TestUnavailable::titlesIgnoreClicksAndKeys()
{
    QQuickItem *toolbarList = fixture->item(QStringLiteral("toolbarList"));
    QQuickItem *chartList = fixture->item(QStringLiteral("chartList"));
    QQuickItem *contentItem = toolbarList->property("contentItem").value<QQuickItem *>();
    QQuickItem *last = nullptr;
    // TOTAL is not the title at index 0, so a click that took effect would change currentIndex.
    for (QQuickItem *title : contentItem->childItems()) {
        if (title->property("text").toString() == QLatin1String("TOTAL"))
            last = title;
    }
    QVERIFY(last);
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(last));
    // Nor do the keys that switch pages, nor does Tab reach a title.
    fixture->window()->requestActivate();
    // Without an active window no item has active focus, and the last check would pass whatever
    // Tab did.
    QVERIFY(QTest::qWaitForWindowActive(fixture->window()));
    QTest::keyClick(fixture->window(), Qt::Key_Right);
    QTest::keyClick(fixture->window(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(fixture->window(), Qt::Key_Tab);
    // Nothing is expected to happen, so there is no condition to poll for; a late change gets this
    // long to show.
    QTest::qWait(100);
    QCOMPARE(toolbarList->property("currentIndex").toInt(), 0);
    QCOMPARE(chartList->property("currentIndex").toInt(), 0);
    QVERIFY(!last->hasActiveFocus() && !toolbarList->hasActiveFocus());
}

QTEST_MAIN(TestUnavailable)
#include "tst_unavailable.moc"
