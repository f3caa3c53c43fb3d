// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <clocale>

namespace {

// Timestamps count from one base taken on the first call, so equal arguments give equal positions.
// The offsets 5 and 6 in sameUpdateTwice() are exactly one second apart, however long the test
// takes.
QGeoPositionInfo positionAt(const QGeoCoordinate &coordinate, int secondsAfterStart = 0)
{
    static const QDateTime start = QDateTime::currentDateTimeUtc();
    return QGeoPositionInfo(coordinate, start.addSecs(secondsAfterStart));
}

QGeoPositionInfo withSpeed(QGeoPositionInfo info, double speed)
{
    // The speed goes into a copy taken by value. A position straight from positionAt() has no
    // speed attribute, which the rows expecting 0.0 rely on.
    info.setAttribute(QGeoPositionInfo::GroundSpeed, speed);
    return info;
}

} // namespace

// One model from SatelliteModel::instance() serves the whole run. Tests push positions through
// ScriptedPositioning and read them back from the model, so state would leak from one test to the
// next if init() did not clear it.
class TestSatellitePosition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void noFixBeforeFirstUpdate();
    void updates_data();
    void updates();
    void sameUpdateTwice();
    void copyCoords_data();
    void copyCoords();
    void copyWithoutFixKeepsClipboard();

private:
    // Set once in initTestCase() and not deleted here.
    SatelliteModel *model = nullptr;
};

void TestSatellitePosition::initTestCase()
{
    // main() switched the process to a decimal-comma locale.
    QCOMPARE(QLocale::system().decimalPoint(), QLatin1Char(','));
    model = SatelliteModel::instance();
    // Watches the shared model for the whole run and reports broken model rules as test failures.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 this);
    // Shows that the model picked the scripted source, the one emitPosition() drives.
    QCOMPARE(model->positionBackend(), QStringLiteral("scripted-position"));
}

// QtTest calls this before each test function and again before each data row.
void TestSatellitePosition::init()
{
    // An invalid position takes away the fix of the previous row; copyWithoutFixKeepsClipboard()
    // needs that.
    ScriptedPositioning::instance().emitPosition(QGeoPositionInfo());
    // Undoes the default locale that copyCoords() sets.
    QLocale::setDefault(QLocale::system());
}

void TestSatellitePosition::noFixBeforeFirstUpdate()
{
    // Runs first: the model has seen no update yet.
    QVERIFY(qIsNaN(model->latitude()));
    QVERIFY(qIsNaN(model->longitude()));
    QVERIFY(qIsNaN(model->altitude()));
    // An unknown speed reads as 0, unlike the coordinates, which read as NaN.
    QCOMPARE(model->speed(), 0.0);
}

void TestSatellitePosition::updates_data()
{
    QTest::addColumn<QGeoPositionInfo>("before"); // an invalid one: none
    QTest::addColumn<QGeoPositionInfo>("update");
    QTest::addColumn<double>("latitude"); // NaN: not a number expected
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("speed");

    const double nan = qQNaN();
    const QGeoPositionInfo none;
    QTest::newRow("3D fix with speed")
        << none << withSpeed(positionAt(QGeoCoordinate(55.7558, 37.6173, 156.5)), 12.5) << 55.7558
        << 37.6173 << 156.5 << 12.5;
    QTest::newRow("2D fix") << none << positionAt(QGeoCoordinate(-33.8688, 151.2093)) << -33.8688
                            << 151.2093 << nan << 0.0;
    QTest::newRow("fix without ground speed")
        << none << positionAt(QGeoCoordinate(1, 2, 3)) << 1.0 << 2.0 << 3.0 << 0.0;
    // init() has already cleared the model, so the row needs a fix in "before" to have something
    // to lose.
    QTest::newRow("invalid update after a fix") << withSpeed(positionAt(QGeoCoordinate(1, 2, 3)), 4)
                                                << QGeoPositionInfo() << nan << nan << nan << 0.0;
    // isValid() needs both a timestamp and a coordinate, so this update counts as invalid, and its
    // speed of 4 must be dropped as well.
    QTest::newRow("timestamp without coordinate")
        << withSpeed(positionAt(QGeoCoordinate(1, 2, 3)), 4)
        << withSpeed(positionAt(QGeoCoordinate(), 1), 4) << nan << nan << nan << 0.0;
}

void TestSatellitePosition::updates()
{
    QFETCH(QGeoPositionInfo, before);
    QFETCH(QGeoPositionInfo, update);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(double, speed);

    ScriptedPositioning &control = ScriptedPositioning::instance();
    if (before.isValid())
        control.emitPosition(before);
    // Created after "before" was sent, so the count covers the tested update alone.
    QSignalSpy changed(model, &SatelliteModel::positionChanged);
    control.emitPosition(update);
    QCOMPARE(changed.count(), 1);

    // NaN compares unequal to everything, itself included, so it needs its own branch.
    auto compareValue = [](double actual, double expected) {
        return qIsNaN(expected) ? qIsNaN(actual) : qFuzzyCompare(actual, expected);
    };
    QVERIFY2(compareValue(model->latitude(), latitude),
             qPrintable(QString::number(model->latitude())));
    QVERIFY2(compareValue(model->longitude(), longitude),
             qPrintable(QString::number(model->longitude())));
    QVERIFY2(compareValue(model->altitude(), altitude),
             qPrintable(QString::number(model->altitude())));
    QCOMPARE(model->speed(), speed);
    // QML reads the same values through the properties.
    QCOMPARE(model->property("speed").toDouble(), speed);
    QCOMPARE(qIsNaN(model->property("latitude").toDouble()), qIsNaN(latitude));
}

void TestSatellitePosition::sameUpdateTwice()
{
    ScriptedPositioning &control = ScriptedPositioning::instance();
    QSignalSpy changed(model, &SatelliteModel::positionChanged);
    // Both emits send the same object with the same timestamp, so the second one must not signal.
    const QGeoPositionInfo update = withSpeed(positionAt(QGeoCoordinate(10, 20, 30), 5), 1.5);
    control.emitPosition(update);
    control.emitPosition(update);
    QCOMPARE(changed.count(), 1);
    // A later timestamp is a new update, even at the same place.
    control.emitPosition(withSpeed(positionAt(QGeoCoordinate(10, 20, 30), 6), 1.5));
    QCOMPARE(changed.count(), 2);
}

void TestSatellitePosition::copyCoords_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    // Six decimals, rounded: 12.3456789 becomes 12.345679 and -179.9999996 becomes -180.000000.
    // The 0, 0 row makes sure that a real fix there is not taken for a missing one.
    const struct
    {
        double latitude;
        double longitude;
        const char *text;
    } fixes[] = {
        { 55.7558, 37.6173, "55.755800, 37.617300" },
        { -33.8688, 151.2093, "-33.868800, 151.209300" },
        { 0, 0, "0.000000, 0.000000" },
        { 12.3456789, -179.9999996, "12.345679, -180.000000" },
    };
    // German and French write a decimal comma and ar_EG has its own digits, yet each fix must give
    // the same text in all four locales.
    for (const char *locale : { "C", "de_DE", "fr_FR", "ar_EG" }) {
        for (const auto &fix : fixes) {
            QTest::addRow("%s %s", locale, fix.text)
                << fix.latitude << fix.longitude << QString::fromLatin1(locale)
                << QString::fromLatin1(fix.text);
        }
    }
}

void TestSatellitePosition::copyCoords()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, locale);
    QFETCH(QString, text);

    QLocale::setDefault(QLocale(locale));
    // The altitude of 100 must not show up in the copied text.
    ScriptedPositioning::instance().emitPosition(
        positionAt(QGeoCoordinate(latitude, longitude, 100)));
    // Otherwise text left by an earlier row could pass for a fresh copy.
    QGuiApplication::clipboard()->clear();
    // Calling by name fails if the method is not invokable through the meta-object, which is how
    // QML reaches it.
    QVERIFY(QMetaObject::invokeMethod(model, "copyCoordsToClipboard"));
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), text);
}

void TestSatellitePosition::copyWithoutFixKeepsClipboard()
{
    const QString previous = QStringLiteral("kept as it was");
    QGuiApplication::clipboard()->setText(previous);
    // The precondition, set up by init(): there is no fix to copy.
    QVERIFY(qIsNaN(model->latitude()));
    model->copyCoordsToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), previous);
}

int main(int argc, char *argv[])
{
    // The user's session locale uses a decimal comma; the copied text must not.
    qputenv("LC_ALL", "de_DE.UTF-8");
    // Reads the environment, so LC_ALL has to be set before this line. QTEST_MAIN would leave no
    // place for these two steps ahead of the application object.
    std::setlocale(LC_ALL, "");
    QGuiApplication app(argc, argv);
    TestSatellitePosition test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_satelliteposition.moc"
