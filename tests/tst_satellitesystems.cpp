// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "positioningsystemmodel.h"
#include "satellitemodel.h"
#include "satelliteproxymodel.h"
#include "satellitesystemproxymodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QtTest>

using Satellites = QList<QGeoSatelliteInfo>;
// Lets a satellite list be a data column and be read by QFETCH. The macro specialises a template
// and so has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Satellites)

namespace {

constexpr auto TestMode = QAbstractItemModelTester::FailureReportingMode::QtTest;

// The cast also takes ids that the other tests have no enumerator for, such as the 3 used in
// systemRows.
QGeoSatelliteInfo::SatelliteSystem systemOf(int id)
{
    return static_cast<QGeoSatelliteInfo::SatelliteSystem>(id);
}

// Ids in row order, so that comparing the result checks both which rows a model has and how they
// are sorted.
QList<int> idsOf(const QAbstractItemModel *model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(SatelliteModel::SatelliteIdRole).toInt();
    return ids;
}

// Two GPS, one GLONASS and one satellite of no known system.
Satellites mixedReport()
{
    // Gives the counts 1, 2 and 1 for the system ids 0, 1 and 2. The ids already rise, so the
    // satellite model keeps this order.
    return { scriptedSatellite(4, 30, QGeoSatelliteInfo::GPS),
             scriptedSatellite(9, 20, QGeoSatelliteInfo::Undefined),
             scriptedSatellite(12, 25, QGeoSatelliteInfo::GLONASS),
             scriptedSatellite(17, 35, QGeoSatelliteInfo::GPS) };
}

} // namespace

// A report goes in through ScriptedPositioning, lands in the shared SatelliteModel and from there
// reaches the sorted proxy, the three filters and the system list. The tests then compare what
// each of them shows. These models live through the whole run, so each test starts from the last
// report of the one before. QtTest runs the slots in the order they are declared, and
// threeRowsBeforeAnyData has to stay ahead of the first report.
class TestSatelliteSystems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeRowsBeforeAnyData();
    void roleNames();

    void sortsStrongestFirstAndStable_data();
    void sortsStrongestFirstAndStable();
    void resortsWhenStrengthChanges();

    void countsBySystem_data();
    void countsBySystem();
    void filterReadsMissingTypeIdAsZero();

    void systemRows_data();
    void systemRows();
    void systemColors_data();
    void systemColors();

    void oneDataChangedPerInViewReport();
    void deletedModelIgnoresLaterReports();

private:
    void report(const Satellites &satellites);

    SatelliteModel *satellites = nullptr;
    SatelliteProxyModel *sorted = nullptr;
    PositioningSystemModel *systems = nullptr;
    // The index is the system id that the filter accepts: 0 for undefined, 1 for GPS, 2 for
    // GLONASS.
    SatelliteSystemProxyModel *filters[3] = {};
};

void TestSatelliteSystems::initTestCase()
{
    satellites = SatelliteModel::instance();
    // Without a source the reports would reach no model, and the later tests would fail in less
    // obvious ways.
    QVERIFY(ScriptedPositioning::instance().satelliteSource);
    sorted = SatelliteProxyModel::instance();
    systems = PositioningSystemModel::instance();
    QCOMPARE(sorted->sourceModel(), satellites);

    new QAbstractItemModelTester(satellites, TestMode, this);
    new QAbstractItemModelTester(sorted, TestMode, this);
    new QAbstractItemModelTester(systems, TestMode, this);
    for (int id = 0; id < 3; ++id) {
        filters[id] = new SatelliteSystemProxyModel(id, this);
        // The constructor connects the filter to the shared satellite model by itself; no
        // setSourceModel() call is needed here.
        QCOMPARE(filters[id]->sourceModel(), satellites);
        new QAbstractItemModelTester(filters[id], TestMode, this);
    }
}

// Delivers one in-view report and checks that it replaced the former rows, one row per satellite.
// A failed QCOMPARE returns from this helper only, so the calling test runs on, though it is
// marked as failed.
void TestSatelliteSystems::report(const Satellites &infos)
{
    ScriptedPositioning::instance().emitInView(infos);
    QCOMPARE(satellites->rowCount(), infos.size());
}

void TestSatelliteSystems::threeRowsBeforeAnyData()
{
    QCOMPARE(satellites->rowCount(), 0);
    // The list has a fixed row per system, whether or not a satellite has been seen, so an empty
    // sky gives three counts of 0.
    QCOMPARE(systems->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(systems->index(row).data(PositioningSystemModel::SystemCountRole), QVariant(0));
    QCOMPARE(sorted->rowCount(), 0);
    QCOMPARE(systems->rowCount(), 3);
}

void TestSatelliteSystems::roleNames()
{
    // The numbers are written out rather than taken from the enum, so that inserting a role or
    // reordering them is noticed. The names are what QML delegates bind to.
    const QHash<int, QByteArray> expected = {
        { Qt::UserRole + 1, "gSystemID" },
        { Qt::UserRole + 2, "gSystemName" },
        { Qt::UserRole + 3, "gSystemColor" },
        { Qt::UserRole + 4, "gSystemCountRole" },
    };
    QCOMPARE(systems->roleNames(), expected);
    // The proxies hand the satellite roles through unchanged.
    QCOMPARE(sorted->roleNames(), satellites->roleNames());
    QCOMPARE(filters[1]->roleNames(), satellites->roleNames());
}

void TestSatelliteSystems::sortsStrongestFirstAndStable_data()
{
    QTest::addColumn<QList<int>>("strengths"); // of the satellites with ids 1, 2, 3, ...
    QTest::addColumn<QList<int>>("sortedIds");

    // Satellites 1 and 3 tie at 40 and keep their order, and 2 with strength 10 goes last, hence
    // 1, 3, 2.
    QTest::newRow("40 10 40") << QList<int> { 40, 10, 40 } << QList<int> { 1, 3, 2 };
    QTest::newRow("ties keep source order")
        << QList<int> { 10, 40, 10, 40, 40 } << QList<int> { 2, 4, 5, 1, 3 };
    // A strength of -1 sorts below a real 0, so satellite 1 ends up behind satellite 2.
    QTest::newRow("no strength last") << QList<int> { -1, 0, 55 } << QList<int> { 3, 2, 1 };
}

void TestSatelliteSystems::sortsStrongestFirstAndStable()
{
    QFETCH(QList<int>, strengths);
    QFETCH(QList<int>, sortedIds);

    // Ids are the position in the strengths list plus one, so with 40, 10, 40 the satellite with
    // id 2 has strength 10.
    Satellites infos;
    // Delivered in reverse: the satellite model sorts them by id first.
    for (int i = strengths.size() - 1; i >= 0; --i)
        infos << scriptedSatellite(i + 1, strengths.at(i));
    report(infos);

    QCOMPARE(idsOf(sorted), sortedIds);
    QList<int> sortedStrengths;
    for (int row = 0; row < sorted->rowCount(); ++row)
        sortedStrengths << sorted->index(row, 0).data(SatelliteModel::StrengthRole).toInt();
    // The strengths are checked apart from the ids: sorting the input in falling order must give
    // the same sequence as the proxy's rows.
    QList<int> expected = strengths;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    QCOMPARE(sortedStrengths, expected);
}

void TestSatelliteSystems::resortsWhenStrengthChanges()
{
    // The ids stay the same in all three reports and only strengths change, so the satellite
    // model's own order never moves. A new order in the proxy can come only from sorting again.
    report({ scriptedSatellite(5, 40), scriptedSatellite(6, 30), scriptedSatellite(7, 20) });
    QCOMPARE(idsOf(sorted), QList<int>({ 5, 6, 7 }));

    // Satellite 7 gets stronger; nothing but the report itself runs.
    report({ scriptedSatellite(5, 40), scriptedSatellite(6, 30), scriptedSatellite(7, 45) });
    QCOMPARE(idsOf(sorted), QList<int>({ 7, 5, 6 }));

    // Now satellite 5 drops from 40 to 10 and has to sink from the middle to the end.
    report({ scriptedSatellite(5, 10), scriptedSatellite(6, 30), scriptedSatellite(7, 45) });
    QCOMPARE(idsOf(sorted), QList<int>({ 7, 6, 5 }));
}

void TestSatelliteSystems::countsBySystem_data()
{
    QTest::addColumn<Satellites>("infos");
    QTest::addColumn<QList<int>>("counts"); // for the ids 0, 1, 2
    QTest::addColumn<QList<int>>("gpsIds");

    QTest::newRow("mixed") << mixedReport() << QList<int> { 1, 2, 1 } << QList<int> { 4, 17 };
    // No system is given, and scriptedSatellite() then makes a GPS satellite. The ids come in as
    // 30 and 2 and are expected back as 2 and 30.
    QTest::newRow("GPS only") << Satellites { scriptedSatellite(30, 20), scriptedSatellite(2, 10) }
                              << QList<int> { 0, 2, 0 } << QList<int> { 2, 30 };
    QTest::newRow("empty") << Satellites {} << QList<int> { 0, 0, 0 } << QList<int> {};
}

void TestSatelliteSystems::countsBySystem()
{
    QFETCH(Satellites, infos);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, gpsIds);

    report(mixedReport()); // every case starts from a non-empty list
    // Replaces the mixed report, so the counts must be those of the new list alone. For the empty
    // case this checks that old rows really go away.
    report(infos);

    for (int id = 0; id < 3; ++id) {
        QCOMPARE(filters[id]->rowCount(), counts.at(id));
        // The same number is asked for in three ways: from the filter's rows, from the static
        // count and from the role that QML reads. They have to agree.
        QCOMPARE(PositioningSystemModel::countBySystem(id), counts.at(id));
        QCOMPARE(systems->index(id).data(PositioningSystemModel::SystemCountRole),
                 QVariant(counts.at(id)));
    }
    // Accepted rows keep the satellite model's order.
    QCOMPARE(idsOf(filters[QGeoSatelliteInfo::GPS]), gpsIds);
    QCOMPARE(sorted->rowCount(), infos.size());
}

void TestSatelliteSystems::filterReadsMissingTypeIdAsZero()
{
    // Declared before the proxies, so it is destroyed after them and they never hold a source that
    // is gone.
    QStandardItemModel source;
    const QList<QVariant> typeIds = { QVariant(), QStringLiteral("abc"), 2, 0, 1 };
    for (const QVariant &typeId : typeIds) {
        auto item = new QStandardItem;
        item->setData(typeId, SatelliteModel::TypeIdRole);
        source.appendRow(item);
    }

    SatelliteSystemProxyModel other(QGeoSatelliteInfo::Undefined);
    SatelliteSystemProxyModel glonass(QGeoSatelliteInfo::GLONASS);
    // Replaces the satellite model that the constructor had set as the source.
    other.setSourceModel(&source);
    glonass.setSourceModel(&source);
    QAbstractItemModelTester otherTester(&other, TestMode);

    // The unset value, the text "abc" and the real 0 all read as 0, which makes three rows.
    // GLONASS, id 2, matches just the third item.
    QCOMPARE(other.rowCount(), 3);
    QCOMPARE(glonass.rowCount(), 1);
    // Changing "abc" to 2 moves one row from one filter to the other, from 3 and 1 to 2 and 2,
    // without either being told to refresh.
    source.item(1)->setData(2, SatelliteModel::TypeIdRole);
    QCOMPARE(other.rowCount(), 2);
    QCOMPARE(glonass.rowCount(), 2);
}

void TestSatelliteSystems::systemRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("count");

    // mixedReport() plus one satellite with the system id 3.
    QTest::newRow("other") << 0 << QStringLiteral("Other") << QColor(Qt::black) << 1;
    QTest::newRow("GPS") << 1 << QStringLiteral("GPS") << QColor(Qt::blue) << 2;
    QTest::newRow("GLONASS") << 2 << QStringLiteral("GLONASS") << QColor(Qt::red) << 1;
    // Rows outside 0..2 are taken as system ids, unchecked.
    QTest::newRow("invalid index") << -1 << QStringLiteral("Other") << QColor(Qt::black) << 0;
    // Named "Other" like row 0, but it counts only satellites whose system id is 3, of which there
    // is one. That satellite is not added to the count of row 0, which stays at 1.
    QTest::newRow("row 3") << 3 << QStringLiteral("Other") << QColor(Qt::black) << 1;
    QTest::newRow("row 5") << 5 << QStringLiteral("Other") << QColor(Qt::black) << 0;
}

void TestSatelliteSystems::systemRows()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QFETCH(int, count);

    // The additional satellite is appended to the temporary list, so mixedReport() gives the usual
    // four again on the next call.
    report(mixedReport() << scriptedSatellite(40, 15, systemOf(3)));

    // An index of a longer list reaches rows this model does not have.
    QStringList eight;
    for (int i = 0; i < 8; ++i)
        eight << QString();
    QStringListModel longer(eight);
    // Three ways to get an index: an invalid one, whose row is -1, the model's own for 0 to 2, and
    // a foreign one beyond that. The system model cannot hand out an index for row 3 itself. This
    // works because the answer depends on the row number and the role alone.
    const QModelIndex index = row < 0 ? QModelIndex()
        : row < 3                     ? systems->index(row)
                                      : longer.index(row);
    QCOMPARE(index.row(), row);

    QCOMPARE(systems->data(index, PositioningSystemModel::SystemIdRole), QVariant(row));
    QCOMPARE(systems->data(index, PositioningSystemModel::SystemNameRole), QVariant(name));
    QCOMPARE(systems->data(index, PositioningSystemModel::SystemColorRole), QVariant(color));
    QCOMPARE(systems->data(index, PositioningSystemModel::SystemCountRole), QVariant(count));
    QVERIFY(!systems->data(index, Qt::DisplayRole).isValid());
    // One past the last of the four roles, so an unknown role has to give an invalid QVariant.
    QVERIFY(!systems->data(index, Qt::UserRole + 5).isValid());
}

void TestSatelliteSystems::systemColors_data()
{
    QTest::addColumn<int>("systemId");
    QTest::addColumn<QColor>("color");

    QTest::newRow("0") << 0 << QColor(0, 0, 0);
    QTest::newRow("1") << 1 << QColor(0, 0, 255);
    QTest::newRow("2") << 2 << QColor(255, 0, 0);
    // Ids other than 1 and 2 fall back to black, including negative ones.
    QTest::newRow("3") << 3 << QColor(0, 0, 0);
    QTest::newRow("-1") << -1 << QColor(0, 0, 0);
}

void TestSatelliteSystems::systemColors()
{
    QFETCH(int, systemId);
    QFETCH(QColor, color);

    QCOMPARE(systems->getSystemColor(systemId), color);
    // QML calls it by name, with a satellite's typeId.
    QColor invoked;
    // The call by name fails if the method is not invokable or its signature changes, which a
    // plain C++ call would not show.
    QVERIFY(QMetaObject::invokeMethod(systems, "getSystemColor", Q_RETURN_ARG(QColor, invoked),
                                      Q_ARG(int, systemId)));
    QCOMPARE(invoked, color);
}

void TestSatelliteSystems::oneDataChangedPerInViewReport()
{
    // Empties the list before the connection is made, so this report does not appear among the
    // recorded changes.
    report({});

    struct Change
    {
        QModelIndex topLeft, bottomRight;
        QVector<int> roles;
        QList<int> counts; // read by a "view" inside the notification
    };
    QVector<Change> changes;
    // The handler writes to local variables by reference, so it has to be disconnected before the
    // function returns; later tests send reports as well.
    auto connection = connect(
        systems, &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
            // Read inside the handler, as a view would do it. Counts brought up to date only after
            // the signal would show here as those of the previous report.
            QList<int> counts;
            for (int row = 0; row < systems->rowCount(); ++row)
                counts << systems->index(row).data(PositioningSystemModel::SystemCountRole).toInt();
            changes.append({ topLeft, bottomRight, roles, counts });
        });

    // One entry per report below: the mixed list twice, then a single GPS satellite, then none.
    const QList<QList<int>> expected = { { 1, 2, 1 }, { 1, 2, 1 }, { 0, 1, 0 }, { 0, 0, 0 } };
    report(mixedReport());
    QCOMPARE(changes.size(), 1);
    report(mixedReport()); // the same report again is announced again
    QCOMPARE(changes.size(), 2);
    report({ scriptedSatellite(8, 20) });
    QCOMPARE(changes.size(), 3);
    report({});
    QCOMPARE(changes.size(), 4);

    for (int i = 0; i < changes.size(); ++i) {
        const Change &change = changes.at(i);
        QCOMPARE(change.topLeft, systems->index(0));
        QCOMPARE(change.bottomRight, systems->index(2));
        // An empty role list tells views that any role may have changed.
        QVERIFY(change.roles.isEmpty());
        QCOMPARE(change.counts, expected.at(i));
    }

    // The in-use report leaves the counts alone.
    ScriptedPositioning::instance().emitInUse({ scriptedSatellite(8, 20) });
    QCOMPARE(changes.size(), 4);
    disconnect(connection);
}

void TestSatelliteSystems::deletedModelIgnoresLaterReports()
{
    // A second instance next to the shared one, so that it can be deleted without disturbing the
    // other tests.
    auto doomed = new PositioningSystemModel;
    QSignalSpy spy(doomed, &QAbstractItemModel::dataChanged);
    report(mixedReport());
    // Proves that the new instance was really connected; otherwise the silence after its deletion
    // would mean nothing.
    QCOMPARE(spy.count(), 1);
    delete doomed;

    // Its announcement is tied to the satellite model, which lives on.
    report(mixedReport());
    // Sends both a filled and an empty report after the deletion. A connection that outlived the
    // model would call into freed memory here.
    report({});
    QCOMPARE(systems->rowCount(), 3);
}

QTEST_MAIN(TestSatelliteSystems)
#include "tst_satellitesystems.moc"
