// The row order and the change notifications of in-view and in-use reports,
// which the model computes by sorting positions and bisecting rows.
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using Satellites = QList<QGeoSatelliteInfo>;
Q_DECLARE_METATYPE(Satellites)

namespace {

Satellites gps(const QList<int> &ids)
{
    Satellites infos;
    // The strength follows from the id, 77 giving 27 and 150 giving 0. It is filler: ordersRows()
    // overwrites it and the in-use tests do not read it.
    for (int id : ids)
        infos << scriptedSatellite(id, id % 50);
    return infos;
}

} // namespace

// Tests send their starting reports, attach spies and then send the report under test, so the
// spies count that one alone. The model is a shared instance, and init() clears its rows and
// in-use ids in between.
class TestSatelliteModelUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ordersRows_data();
    void ordersRows();
    void notifiesInUseRows_data();
    void notifiesInUseRows();
    void notifiesFirstOfEqualRows();

private:
    QList<int> rowIds() const;

    SatelliteModel *model = nullptr;
};

void TestSatelliteModelUpdates::initTestCase()
{
    model = SatelliteModel::instance();
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 this);
    // Checked once the model exists, since the scripted reports need a source to come from.
    // Without one the run stops here, not later with puzzling row mismatches.
    QVERIFY(ScriptedPositioning::instance().satelliteSource);
}

// Qt Test calls this before each test function and again before each data row, so no row inherits
// the view or the in-use ids of the one before.
void TestSatelliteModelUpdates::init()
{
    ScriptedPositioning::instance().emitInUse({});
    ScriptedPositioning::instance().emitInView({});
}

QList<int> TestSatelliteModelUpdates::rowIds() const
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row).data(SatelliteModel::SatelliteIdRole).toInt();
    return ids;
}

void TestSatelliteModelUpdates::ordersRows_data()
{
    QTest::addColumn<QList<int>>("reported");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("empty") << QList<int>() << QList<int>();
    QTest::newRow("already sorted") << QList<int>({ 1, 4, 9 }) << QList<int>({ 1, 4, 9 });
    QTest::newRow("reversed") << QList<int>({ 150, 77, 3 }) << QList<int>({ 3, 77, 150 });
    QTest::newRow("equal ids adjacent")
        << QList<int>({ 8, 2, 8, 5, 2 }) << QList<int>({ 2, 2, 5, 8, 8 });
}

void TestSatelliteModelUpdates::ordersRows()
{
    QFETCH(QList<int>, reported);
    QFETCH(QList<int>, rows);

    Satellites infos = gps(reported);
    // Strength tells the records apart: each must arrive whole in its row.
    for (int i = 0; i < infos.size(); ++i)
        infos[i].setSignalStrength(100 + i);
    QSignalSpy countSpy(model, &SatelliteModel::countInViewChanged);
    ScriptedPositioning::instance().emitInView(infos);

    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(rowIds(), rows);
    QList<int> strengths;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int strength = model->index(row).data(SatelliteModel::StrengthRole).toInt();
        // Looks up the record's reported id by its strength: in 8, 2, 8, 5, 2 the 2s carry 101 and
        // 104, and either may come first, as both positions hold a 2.
        QCOMPARE(reported.at(strength - 100), rows.at(row));
        strengths << strength;
    }
    std::sort(strengths.begin(), strengths.end());
    // Rules out a record shown twice in place of its equal: with 101 in both rows of id 2, the
    // sorted strengths would run 100, 101, 101 and fail at index 2, where 102 is due.
    for (int i = 0; i < strengths.size(); ++i)
        QCOMPARE(strengths.at(i), 100 + i);
}

void TestSatelliteModelUpdates::notifiesInUseRows_data()
{
    QTest::addColumn<QList<int>>("inView");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QList<int>>("notifiedRows");

    const QList<int> view { 3, 5, 7, 9 };
    // The new report 7, 9 gives rows 2 and 3, then the dropped 5 gives row 1. Id 9 was in use
    // already and is still notified.
    QTest::newRow("drops 5, adds 7")
        << view << QList<int>({ 5, 9 }) << QList<int>({ 7, 9 }) << QList<int>({ 2, 3, 1 });
    QTest::newRow("in use, not in view")
        << view << QList<int>() << QList<int>({ 5, 40 }) << QList<int>({ 1 });
    QTest::newRow("repeated id") << view << QList<int>() << QList<int>({ 9, 9 })
                                 << QList<int>({ 3, 3 });
    // The earlier report is walked entry by entry without removing repeats, so 7, 3, 7 gives rows
    // 2, 0 and 2 again.
    QTest::newRow("dropped twice")
        << view << QList<int>({ 7, 3, 7 }) << QList<int>() << QList<int>({ 2, 0, 2 });
    QTest::newRow("report order kept")
        << view << QList<int>({ 3 }) << QList<int>({ 9, 3, 5 }) << QList<int>({ 3, 0, 1 });
    // Both ids are dropped, but 5 has no row, so row 0 for id 3 is the single notification.
    QTest::newRow("gone from view")
        << QList<int>({ 3 }) << QList<int>({ 3, 5 }) << QList<int>() << QList<int>({ 0 });
}

void TestSatelliteModelUpdates::notifiesInUseRows()
{
    QFETCH(QList<int>, inView);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QList<int>, notifiedRows);

    ScriptedPositioning &positioning = ScriptedPositioning::instance();
    // Sent while the view is still empty, so no id finds a row yet. The view that follows must
    // take its flags from this stored report.
    positioning.emitInUse(gps(before));
    positioning.emitInView(gps(inView));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy countSpy(model, &SatelliteModel::countInUseChanged);
    positioning.emitInUse(gps(after));

    QList<int> rows;
    for (const QList<QVariant> &arguments : qAsConst(changed)) {
        const auto top = arguments.at(0).toModelIndex();
        QCOMPARE(arguments.at(1).toModelIndex(), top);
        QVERIFY(arguments.at(2).value<QVector<int>>().isEmpty());
        rows << top.row();
    }
    QCOMPARE(rows, notifiedRows);
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(model->countInUse(), after.size());
    // Row n is compared with entry n of the inView column, which holds because the lists given
    // there are in ascending order. A new data row has to keep to that.
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->index(row).data(SatelliteModel::InUseRole).toBool(),
                 after.contains(inView.at(row)));
}

void TestSatelliteModelUpdates::notifiesFirstOfEqualRows()
{
    ScriptedPositioning &positioning = ScriptedPositioning::instance();
    positioning.emitInView({ scriptedSatellite(5, 20, QGeoSatelliteInfo::GPS),
                             scriptedSatellite(2, 30, QGeoSatelliteInfo::GPS),
                             scriptedSatellite(5, 40, QGeoSatelliteInfo::GLONASS),
                             scriptedSatellite(5, 10, QGeoSatelliteInfo::Undefined) });
    // Remember another row first, so the bisection has to find the first 5.
    positioning.emitInUse(gps({ 2 }));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    positioning.emitInUse(gps({ 5 }));

    // The new 5 is notified at row 1, the first of its three rows, then the dropped 2 at row 0.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 0);
    // Rows 2 and 3 read as in use as well, although no notification named them, because the flag
    // goes by id and not by system.
    for (int row = 1; row < 4; ++row)
        QVERIFY(model->index(row).data(SatelliteModel::InUseRole).toBool());
}

QTEST_MAIN(TestSatelliteModelUpdates)
#include "tst_satellitemodelupdates.moc"
