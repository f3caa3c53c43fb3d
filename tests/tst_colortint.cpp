// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qmlitems.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>

#include <algorithm>

// ColorTint must look like the Image and ColorOverlay it stands in for.
class TestColorTint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this after every data row, so a failed check here counts against the row that
    // has just run.
    void cleanup() { verifyNoQmlWarnings(); }
    void looksLikeColorOverlay_data();
    void looksLikeColorOverlay();

private:
    QQmlApplicationEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
};

void TestColorTint::initTestCase()
{
    // The test object owns the engine, so one scene serves all the rows and is loaded only once.
    engine = new QQmlApplicationEngine(this);
    window = loadHostScene(engine, QStringLiteral("TintHost"));
    // A failure in initTestCase() keeps Qt Test from running the rows, so they can use window
    // without a null check.
    QVERIFY(window);
}

void TestColorTint::looksLikeColorOverlay_data()
{
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("beneath");
    QTest::addColumn<double>("offset");
    QTest::newRow("GPS blue over the icon") << QColor(Qt::blue) << 1.0 << true << 0.0;
    QTest::newRow("GLONASS red, between pixels") << QColor(Qt::red) << 1.0 << true << 0.37;
    QTest::newRow("black, half faded") << QColor(Qt::black) << 0.5 << true << 0.0;
    QTest::newRow("translucent colour") << QColor(255, 128, 0, 100) << 1.0 << true << 0.0;
    QTest::newRow("overlay alone") << QColor(Qt::red) << 0.7 << false << 0.5;
}

void TestColorTint::looksLikeColorOverlay()
{
    QFETCH(QColor, tint);
    QFETCH(double, opacity);
    QFETCH(bool, beneath);
    QFETCH(double, offset);
    // Every row sets all four properties, because the scene is shared and a value left out would
    // carry over from the row before.
    window->setProperty("tint", tint);
    window->setProperty("iconOpacity", opacity);
    window->setProperty("beneath", beneath);
    window->setProperty("offset", offset);
    QObject *item = window->findChild<QObject *>(QStringLiteral("tint"));
    QVERIFY(item);
    // Wait until the colour has reached the item before grabbing, or the frame could still show
    // the previous row's tint.
    QTRY_COMPARE(item->property("color").value<QColor>(), tint);

    const QImage frame = window->grabWindow();
    // The corner lies outside both compared squares, so it gives the colour of an undrawn pixel.
    const QRgb background = frame.pixel(0, 0);
    int maxDifference = 0;
    int drawn = 0;
    // Two squares of 45 by 45 pixels are compared, the reference on the left and the tint 100
    // pixels to its right: (5, 5) goes with (105, 5).
    for (int y = 5; y < 50; ++y) {
        for (int x = 5; x < 50; ++x) {
            const QRgb expected = frame.pixel(x, y);
            const QRgb actual = frame.pixel(x + 100, y);
            // Keeps the largest difference in any one channel, not a sum: (200, 10, 0) against
            // (198, 13, 0) counts as 3 and would fail the limit of 2.
            maxDifference = std::max({ maxDifference, qAbs(qRed(expected) - qRed(actual)),
                                       qAbs(qGreen(expected) - qGreen(actual)),
                                       qAbs(qBlue(expected) - qBlue(actual)) });
            if (actual != background)
                ++drawn;
        }
    }
    // Two empty squares would match perfectly, so more than 100 of the 2025 pixels must differ
    // from the background.
    QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
    // One step of rounding less: the tint blends once where the pair blends twice.
    QVERIFY2(maxDifference <= 2, qPrintable(QString::number(maxDifference)));
}

QTEST_MAIN(TestColorTint)
#include "tst_colortint.moc"
