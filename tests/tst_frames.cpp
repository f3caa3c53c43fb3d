// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindowfixture.h"
#include "scriptedpositioning.h"

#include <QGeoPositionInfo>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The window draws only when something shown changes: after it appears and
// after a resize it falls quiet at once, with no source sending anything.
class TestFrames : public QObject
{
    Q_OBJECT

private slots:
    void quietAfterStartAndResize_data();
    void quietAfterStartAndResize();
    void barSlidesToPickedTitle();
    void hiddenPageWaitsForSight();

private:
    // The frames swapped from now until none came for a while (at most 10 s).
    static int framesUntilQuiet(QQuickWindow *window);
};

int TestFrames::framesUntilQuiet(QQuickWindow *window)
{
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    QElapsedTimer limit;
    limit.start();
    // An animation draws a frame every few milliseconds; 400 ms with none is rest.
    while (frames.wait(400) && limit.elapsed() < 10000) { }
    return frames.count();
}

void TestFrames::quietAfterStartAndResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("resized");
    // The strip's own highlight used to grow to the page's width at 400 px/s: longer the wider.
    QTest::newRow("500 x 500") << QSize(500, 500) << QSize(620, 580);
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << QSize(1200, 900);
}

void TestFrames::quietAfterStartAndResize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, resized);
    MainWindowFixture fixture;
    QVERIFY(fixture.load(size));
    // Before: 20 to 300 frames. What remains are the pages created and laid out late.
    QVERIFY2(framesUntilQuiet(fixture.window()) <= 3, "frames after start-up");
    QVERIFY(fixture.resize(resized));
    QVERIFY2(framesUntilQuiet(fixture.window()) <= 3, "frames after a resize");
}

void TestFrames::barSlidesToPickedTitle()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.load());
    QQuickItem *titles = fixture.item(QStringLiteral("toolbarList"));
    QVERIFY(titles);
    QQuickItem *bar = titles->property("highlightItem").value<QQuickItem *>();
    QVERIFY(bar);
    const QList<QQuickItem *> labels = fixture.items(QStringLiteral("title"));
    QCOMPARE(labels.size(), 3);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier,
                      MainWindowFixture::sceneCentre(labels.at(1)));
    // On its way (the click's own events may have drawn a frame of the 250 ms slide), not
    // there at once, as a layout change puts it.
    QVERIFY(bar->x() < labels.at(1)->x());
    QTRY_COMPARE(bar->x(), labels.at(1)->x());
    QTRY_COMPARE(bar->width(), labels.at(1)->width());
}

namespace {

bool showsText(QQuickItem *item, const QString &text)
{
    if (item->property("text").toString() == text)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem *child) { return showsText(child, text); });
}

} // namespace

// A fix changes only the totals page; out of sight it draws nothing, and shown it is current.
void TestFrames::hiddenPageWaitsForSight()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.load());
    const QDateTime time = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    const auto fix = [&](int i) {
        ScriptedPositioning::instance().emitPosition(
            QGeoPositionInfo(QGeoCoordinate(48.125 + i, 11.5, 520), time.addSecs(i)));
    };
    // The first fix changes the fix indicator too.
    fix(1);
    framesUntilQuiet(fixture.window());

    QSignalSpy frames(fixture.window(), &QQuickWindow::frameSwapped);
    fix(2);
    fix(3);
    QVERIFY(!frames.wait(400));

    QQuickItem *strip = fixture.item(QStringLiteral("chartList"));
    QVERIFY(strip);
    strip->setProperty("currentIndex", 2);
    QQuickItem *totals = strip->property("currentItem").value<QQuickItem *>();
    QVERIFY(totals);
    QTRY_VERIFY(showsText(totals, QStringLiteral("51.125")));
}

QTEST_MAIN(TestFrames)
#include "tst_frames.moc"
