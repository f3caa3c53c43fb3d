// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fallbackazimuths.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

// Lets the test tables carry satellites, which QtTest stores as QVariant.
Q_DECLARE_METATYPE(QGeoSatelliteInfo)

using Satellites = QList<QGeoSatelliteInfo>;
using Ids = QList<int>;

namespace {

QGeoSatelliteInfo satellite(int id,
                            QGeoSatelliteInfo::SatelliteSystem system = QGeoSatelliteInfo::GPS)
{
    // The strength is a fixed 30; tests that look at strengths set their own.
    return scriptedSatellite(id, 30, system);
}

// Keeps the order and any repeated ids, both of which the tests depend on.
Satellites satellites(const Ids &ids)
{
    Satellites result;
    for (int id : ids)
        result << satellite(id);
    return result;
}

// A satellite whose attributes are set as given, NaN included.
QGeoSatelliteInfo withAttributes(int id, bool hasElevation, double elevation, bool hasAzimuth,
                                 double azimuth)
{
    // An attribute whose flag is false stays unset, which the model must tell from one set to 0 or
    // NaN.
    QGeoSatelliteInfo info = satellite(id);
    if (hasElevation)
        info.setAttribute(QGeoSatelliteInfo::Elevation, elevation);
    if (hasAzimuth)
        info.setAttribute(QGeoSatelliteInfo::Azimuth, azimuth);
    return info;
}

} // namespace

class TestSatelliteModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inViewReport_data();
    void inViewReport();
    void identicalReportsResetTwice();
    void inViewKeepsInUse();
    void inUseReport_data();
    void inUseReport();
    void duplicateIdsNotifyTheFoundRow();
    void roleNames();
    void data_data();
    void data();
    void azimuth_data();
    void azimuth();
    void fallbackAzimuthIsStable();
    void badInput_data();
    void badInput();

private:
    Ids ids() const;
    QVariantList column(int role) const;
    // Both helpers send a report through the shared scripted source, the way a receiver's report
    // would reach the model.
    void inView(const Satellites &infos) { ScriptedPositioning::instance().emitInView(infos); }
    void inUse(const Satellites &infos) { ScriptedPositioning::instance().emitInUse(infos); }
    void readEverything() const;

    // The one shared instance, not owned here. Its rows, its ids in use and its remembered row
    // carry over from test to test, so each test first brings it into the state it needs.
    SatelliteModel *model = nullptr;
};

void TestSatelliteModel::initTestCase()
{
    model = SatelliteModel::instance();
    // Stays connected for the whole run as a child of this object and checks the model's signals
    // and indexes at every later report; a violation fails the test that is running.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 this);
    // Makes sure the model listens to the scripted source. With another backend the reports sent
    // below would not arrive.
    QCOMPARE(model->locationBackend(), QStringLiteral("scripted-satellites"));
}

Ids TestSatelliteModel::ids() const
{
    Ids result;
    for (const QVariant &id : column(SatelliteModel::SatelliteIdRole))
        result << id.toInt();
    return result;
}

QVariantList TestSatelliteModel::column(int role) const
{
    // Goes through index() and data(), as a view would, so ids() and the role checks test the
    // public path.
    QVariantList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result << model->index(row).data(role);
    return result;
}

void TestSatelliteModel::readEverything() const
{
    for (int row = 0; row < model->rowCount(); ++row) {
        // Roles 256 to 264: the seven named ones, 257 to 263, and one unknown role on either side.
        for (int role = Qt::UserRole; role <= Qt::UserRole + 8; ++role)
            model->index(row).data(role);
    }
}

void TestSatelliteModel::inViewReport_data()
{
    QTest::addColumn<Ids>("report");
    // The ids expected from top to bottom: ascending, with repeated ids kept as separate rows.
    QTest::addColumn<Ids>("rows");
    QTest::newRow("unsorted") << Ids { 70, 3, 12 } << Ids { 3, 12, 70 };
    QTest::newRow("empty") << Ids() << Ids();
    QTest::newRow("one") << Ids { 9 } << Ids { 9 };
    QTest::newRow("already sorted") << Ids { 1, 4, 9 } << Ids { 1, 4, 9 };
    QTest::newRow("reversed") << Ids { 150, 77, 3 } << Ids { 3, 77, 150 };
    QTest::newRow("duplicates adjacent") << Ids { 5, 2, 5, 1 } << Ids { 1, 2, 5, 5 };
    QTest::newRow("two pairs of equal ids") << Ids { 8, 2, 8, 5, 2 } << Ids { 2, 2, 5, 8, 8 };
    // Ids compare as signed numbers, so -3 comes before 0.
    QTest::newRow("negative ids") << Ids { 0, -3, 4 } << Ids { -3, 0, 4 };
}

void TestSatelliteModel::inViewReport()
{
    QFETCH(Ids, report);
    QFETCH(Ids, rows);
    // Starts from two rows whose ids occur in none of the reports, so a row that was not replaced
    // would show up.
    inView(satellites({ 100, 101 }));
    inUse({});

    QSignalSpy aboutToReset(model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(model, &SatelliteModel::countInViewChanged);
    QSignalSpy countInUse(model, &SatelliteModel::countInUseChanged);
    // The count must be final by the time its signal arrives.
    int countSeen = -1;
    // The lambda writes to a local variable, so the connection is cut right after the report and
    // must not outlive this function.
    auto connection = connect(model, &SatelliteModel::countInViewChanged, this,
                              [&] { countSeen = model->countInView(); });
    // The strength records the position in the report. For 70, 3, 12 the strengths are 100, 101,
    // 102, and the sorted rows 3, 12, 70 must show 101, 102, 100.
    Satellites infos = satellites(report);
    // Strength tells the records apart: each must arrive whole in its row.
    for (int i = 0; i < infos.size(); ++i)
        infos[i].setSignalStrength(100 + i);
    inView(infos);
    disconnect(connection);

    // A report replaces all rows in a single reset, the empty one included, and is never announced
    // as inserted rows.
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(count.count(), 1);
    // Being in view and being in use are counted apart; this report must leave the second count
    // silent.
    QCOMPARE(countInUse.count(), 0);
    QCOMPARE(countSeen, rows.size());
    QCOMPARE(ids(), rows);
    QList<int> strengths;
    for (const QVariant &strength : column(SatelliteModel::StrengthRole))
        strengths << strength.toInt();
    // Sorted, the strengths must run from 100 without a gap, so no record was lost or taken twice.
    QList<int> sorted = strengths;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted.at(i), 100 + i);
    // Leads from the strength back to the report entry and compares its id with the row. Records
    // with equal ids may stand in either order.
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(report.at(strengths.at(row) - 100), rows.at(row));
    QCOMPARE(model->countInView(), rows.size());
    // The model is a flat list, so a row has no children. After an empty report index(0) is
    // invalid and stands for the root, which has 0 rows as well.
    QCOMPARE(model->rowCount(model->index(0)), 0);
}

void TestSatelliteModel::identicalReportsResetTwice()
{
    const Satellites report = satellites({ 4, 8 });
    // Sent before the spies exist, so the two reports counted below are both repeats of what is
    // already shown.
    inView(report);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy count(model, &SatelliteModel::countInViewChanged);
    inView(report);
    inView(report);
    // Equal reports are not filtered out: each one resets the model and signals the count, even
    // though it stays at 2.
    QCOMPARE(reset.count(), 2);
    QCOMPARE(count.count(), 2);
    QCOMPARE(ids(), Ids({ 4, 8 }));
}

void TestSatelliteModel::inViewKeepsInUse()
{
    inView({});
    // Ids in use are remembered although nothing is in view yet.
    inUse(satellites({ 5, 9 }));
    inView(satellites({ 6, 5 }));
    // The report 6, 5 is sorted to rows 5 and 6, and 5 is already known to be in use.
    QCOMPARE(column(SatelliteModel::InUseRole), QVariantList({ true, false }));
    // The count is still 2: it includes 9, which has no row.
    QCOMPARE(model->countInUse(), 2);
    inUse({});
    QCOMPARE(column(SatelliteModel::InUseRole), QVariantList({ false, false }));
    QCOMPARE(model->countInUse(), 0);
}

void TestSatelliteModel::inUseReport_data()
{
    QTest::addColumn<Satellites>("view");
    QTest::addColumn<Ids>("before");
    QTest::addColumn<Ids>("report");
    // The rows of the new report come first, in report order, then those of the ids that were
    // dropped, in the order of the previous report. Ids without a row are passed over.
    QTest::addColumn<Ids>("notified"); // rows, in order of the notifications
    QTest::addColumn<QVariantList>("used");

    // Ids 1, 2, 3 stand in rows 0, 1, 2, so the report 3, 1 notifies row 2 and then row 0.
    QTest::newRow("first report") << satellites({ 1, 2, 3 }) << Ids() << Ids { 3, 1 }
                                  << Ids { 2, 0 } << QVariantList { true, false, true };
    // The new report 3, 7 notifies rows 0 and 2, then the dropped 5 notifies row 1.
    QTest::newRow("drop 5, add 7") << satellites({ 3, 5, 7, 9 }) << Ids { 3, 5 } << Ids { 3, 7 }
                                   << Ids { 0, 2, 1 } << QVariantList { true, false, true, false };
    QTest::newRow("unchanged report notifies again")
        << satellites({ 3, 5 }) << Ids { 5 } << Ids { 5 } << Ids { 1 }
        << QVariantList { false, true };
    QTest::newRow("everything dropped") << satellites({ 3, 5 }) << Ids { 5, 3 } << Ids()
                                        << Ids { 1, 0 } << QVariantList { false, false };
    // There is no row to notify, but the two ids still count as in use.
    QTest::newRow("in use, not in view")
        << satellites({ 3 }) << Ids() << Ids { 9, 10 } << Ids() << QVariantList { false };
    QTest::newRow("dropped, not in view")
        << satellites({ 3 }) << Ids { 9 } << Ids { 3 } << Ids { 0 } << QVariantList { true };
    // Repeats are not merged: row 1 is notified twice and the count is 2.
    QTest::newRow("repeated id") << satellites({ 3, 4 }) << Ids() << Ids { 4, 4 } << Ids { 1, 1 }
                                 << QVariantList { false, true };
    // Use is looked up by id alone, so both rows with 8 read as in use, while the notification
    // goes to one row only, the one the lookup finds.
    QTest::newRow("GPS and GLONASS share an id")
        << Satellites { satellite(8, QGeoSatelliteInfo::GPS),
                        satellite(8, QGeoSatelliteInfo::GLONASS), satellite(9) }
        << Ids() << Ids { 8 } << Ids { 0 } << QVariantList { true, true, false };
    QTest::newRow("empty view") << Satellites() << Ids { 1 } << Ids { 2 } << Ids()
                                << QVariantList();
    // Sorted, the ids are 2, 5, 5, 5. The lookup for 5 finds row 1, then the dropped 2 notifies
    // row 0.
    QTest::newRow("three systems share an id")
        << Satellites { satellite(5, QGeoSatelliteInfo::GPS), satellite(2),
                        satellite(5, QGeoSatelliteInfo::GLONASS),
                        satellite(5, QGeoSatelliteInfo::Undefined) }
        << Ids { 2 } << Ids { 5 } << Ids { 1, 0 } << QVariantList { false, true, true, true };

    const Satellites four = satellites({ 3, 5, 7, 9 });
    // 7 and 9 notify rows 2 and 3, and the dropped 5 follows with row 1. 9 was in use before and
    // is still notified.
    QTest::newRow("drop 5, add 7, keep 9")
        << four << Ids { 5, 9 } << Ids { 7, 9 } << Ids { 2, 3, 1 }
        << QVariantList { false, false, true, true };
    QTest::newRow("one in view, one not") << four << Ids() << Ids { 5, 40 } << Ids { 1 }
                                          << QVariantList { false, true, false, false };
    QTest::newRow("last id repeated") << four << Ids() << Ids { 9, 9 } << Ids { 3, 3 }
                                      << QVariantList { false, false, false, true };
    // The previous report is walked with its repeats, so 7 notifies row 2 both times.
    QTest::newRow("dropped twice") << four << Ids { 7, 3, 7 } << Ids() << Ids { 2, 0, 2 }
                                   << QVariantList { false, false, false, false };
    QTest::newRow("report order kept") << four << Ids { 3 } << Ids { 9, 3, 5 } << Ids { 3, 0, 1 }
                                       << QVariantList { true, true, false, true };
    // 5 was in use but has no row any more, so only row 0 is notified.
    QTest::newRow("gone from view")
        << satellites({ 3 }) << Ids { 3, 5 } << Ids() << Ids { 0 } << QVariantList { false };
}

void TestSatelliteModel::inUseReport()
{
    QFETCH(Satellites, view);
    QFETCH(Ids, before);
    QFETCH(Ids, report);
    QFETCH(Ids, notified);
    QFETCH(QVariantList, used);
    // Row 0 as the remembered row, so that lookups start from a known state.
    if (!view.isEmpty()) {
        // The smallest id lands in row 0 of the full view too. Showing and using it alone makes
        // the lookup remember row 0, which still carries that id once the whole view arrives.
        const auto first
            = std::min_element(view.cbegin(), view.cend(), [](const auto &a, const auto &b) {
                  return a.satelliteIdentifier() < b.satelliteIdentifier();
              });
        inView({ *first });
        inUse({ *first });
    }
    inView(view);
    inUse(satellites(before));

    // The spies start after the set-up, so they record the effect of the tested report alone.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(model, &SatelliteModel::countInUseChanged);
    QSignalSpy countInView(model, &SatelliteModel::countInViewChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    inUse(satellites(report));

    Ids rows;
    for (const QList<QVariant> &arguments : qAsConst(changed)) {
        const auto topLeft = arguments.at(0).toModelIndex();
        const auto bottomRight = arguments.at(1).toModelIndex();
        // Each notification covers a single cell. The empty role list tells views that any role
        // may have changed.
        QCOMPARE(topLeft, bottomRight);
        QCOMPARE(topLeft.column(), 0);
        QCOMPARE(arguments.at(2).value<QVector<int>>(), QVector<int>());
        rows << topLeft.row();
    }
    QCOMPARE(rows, notified);
    // One signal for each report, even if the number is the same as before.
    QCOMPARE(count.count(), 1);
    // The plain length of the report, with repeats and with satellites that are not in view.
    QCOMPARE(model->countInUse(), report.size());
    QCOMPARE(column(SatelliteModel::InUseRole), used);
    // An in-use report must not touch the rows or the other count, so the sum of these signals is
    // 0.
    QCOMPARE(countInView.count() + reset.count() + inserted.count() + removed.count(), 0);
}

void TestSatelliteModel::duplicateIdsNotifyTheFoundRow()
{
    // The spy lives for one call, so each result holds the rows of that report only.
    auto notifiedRows = [this](const Satellites &report) {
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        inUse(report);
        Ids rows;
        for (const QList<QVariant> &arguments : qAsConst(changed))
            rows << arguments.at(0).toModelIndex().row();
        return rows;
    };
    auto indexById = [this](int id) {
        // -2 is neither a row nor the -1 of a miss, so a call that failed to reach the method by
        // its name would be noticed.
        int row = -2;
        QMetaObject::invokeMethod(model, "indexById", Q_RETURN_ARG(int, row), Q_ARG(int, id));
        return row;
    };

    // Clears the ids in use first, or dropped ones would add rows to the first result.
    inUse({});
    inView(satellites({ 2, 8 }));
    QCOMPARE(notifiedRows(satellites({ 8 })), Ids { 1 }); // remembers row 1
    inView({ satellite(8, QGeoSatelliteInfo::GPS), satellite(8, QGeoSatelliteInfo::GLONASS) });
    // Row 1 still carries 8: the remembered row wins over the first match.
    QCOMPARE(notifiedRows(satellites({ 8 })), Ids { 1 });
    // Only one row was notified, yet both answer true, because the role looks at the id.
    QCOMPARE(column(SatelliteModel::InUseRole), QVariantList({ true, true }));
    QCOMPARE(indexById(8), 1);

    inView(satellites({ 8, 9 }));
    QCOMPARE(indexById(8), 0); // row 1 holds 9 now: scan from the top
    QCOMPARE(indexById(42), -1);
    QCOMPARE(indexById(8), 0); // a miss leaves the memo alone
    // The remembered row now lies beyond the end, so the lookup must check the range before
    // reading it.
    inView({});
    QCOMPARE(indexById(8), -1);
}

void TestSatelliteModel::roleNames()
{
    // The numbers themselves, which data() below asks for.
    const QHash<int, QByteArray> expected {
        { 257, "satelliteId" }, { 258, "inUse" }, { 259, "strength" }, { 260, "elevation" },
        { 261, "azimuth" },     { 262, "type" },  { 263, "typeId" },
    };
    // The whole table is compared, so an added, missing or renamed role fails. These names are
    // what a QML delegate binds to.
    QCOMPARE(model->roleNames(), expected);
}

void TestSatelliteModel::data_data()
{
    QTest::addColumn<QGeoSatelliteInfo>("info");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // Id 7 is the one that data() below reports as in use, hence true for this satellite and false
    // for 65.
    const QGeoSatelliteInfo gps = scriptedSatellite(7, 42, QGeoSatelliteInfo::GPS, 45.5, 180.25);
    QTest::newRow("satelliteId") << gps << 257 << QVariant(7);
    QTest::newRow("inUse") << gps << 258 << QVariant(true);
    QTest::newRow("strength") << gps << 259 << QVariant(42);
    QTest::newRow("elevation") << gps << 260 << QVariant(45.5);
    QTest::newRow("azimuth") << gps << 261 << QVariant(180.25);
    QTest::newRow("type GPS") << gps << 262 << QVariant(QStringLiteral("GPS"));
    QTest::newRow("typeId GPS") << gps << 263 << QVariant(1);

    const QGeoSatelliteInfo glonass = scriptedSatellite(65, -1, QGeoSatelliteInfo::GLONASS);
    // Strengths are handed on as they are: neither -1 nor 250 is brought into a range.
    QTest::newRow("strength -1 passes") << glonass << 259 << QVariant(-1);
    // An unset elevation reads as the number -1.0, not as a null value.
    QTest::newRow("absent elevation") << glonass << 260 << QVariant(-1.0);
    QTest::newRow("not in use") << glonass << 258 << QVariant(false);
    QTest::newRow("type GLONASS") << glonass << 262 << QVariant(QStringLiteral("GLONASS"));
    QTest::newRow("typeId GLONASS") << glonass << 263 << QVariant(2);

    const QGeoSatelliteInfo other = scriptedSatellite(3, 250, QGeoSatelliteInfo::Undefined);
    QTest::newRow("strength not clamped") << other << 259 << QVariant(250);
    QTest::newRow("type Other") << other << 262 << QVariant(QStringLiteral("Other"));
    QTest::newRow("typeId Undefined") << other << 263 << QVariant(0);

    // 256 and 264 lie directly beside the known range 257 to 263, so a bound that is off by one is
    // caught.
    for (int role : { int(Qt::DisplayRole), int(Qt::EditRole), 256, 264, 1000, -1 })
        QTest::addRow("role %d is null", role) << gps << role << QVariant();
}

void TestSatelliteModel::data()
{
    QFETCH(QGeoSatelliteInfo, info);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    // A single satellite in view, so row 0 is sure to be the one from the table.
    inView({ info });
    inUse(satellites({ 7 }));
    const QVariant value = model->index(0).data(role);
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        // Types are compared as well, because QVariant may convert when it compares and would take
        // 7 and 7.0 as equal.
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
    }
    // Outside the rows there is nothing, whatever the role.
    QCOMPARE(model->data(QModelIndex(), role), QVariant());
    // With one row in the model, row 1 is the first position past the end.
    QCOMPARE(model->data(model->index(0).sibling(1, 0), role), QVariant());
}

void TestSatelliteModel::azimuth_data()
{
    QTest::addColumn<bool>("hasElevation");
    QTest::addColumn<double>("elevation");
    QTest::addColumn<bool>("hasAzimuth");
    QTest::addColumn<double>("azimuth");
    // True where the model must choose a direction itself: no azimuth, one that is not finite, or
    // 0 or -1 while the elevation is missing, 0 or -1 as well. Any other azimuth is passed on
    // unchanged.
    QTest::addColumn<bool>("fallback");

    const double nan = qQNaN();
    QTest::newRow("reported") << true << 30.0 << true << 123.5 << false;
    // A missing elevation alone does not make an azimuth doubtful: 359 is kept.
    QTest::newRow("reported, no elevation") << false << 0.0 << true << 359.0 << false;
    QTest::newRow("reported, elevation 0") << true << 0.0 << true << 10.0 << false;
    // No direction at all, as if none was reported.
    QTest::newRow("NaN azimuth") << true << 30.0 << true << nan << true;
    QTest::newRow("infinite azimuth") << true << 30.0 << true << qInf() << true;
    QTest::newRow("-infinite azimuth") << false << 0.0 << true << -qInf() << true;
    QTest::newRow("huge azimuth is reported") << true << 30.0 << true << 1e308 << false;
    // Only 0 and -1 are suspected of being fillers; -2 is taken as reported.
    QTest::newRow("negative azimuth is reported") << false << 0.0 << true << -2.0 << false;
    QTest::newRow("0, elevation 45") << true << 45.0 << true << 0.0 << false;
    QTest::newRow("-1, elevation 45") << true << 45.0 << true << -1.0 << false;
    // A NaN elevation is neither missing nor a filler, so the 0 beside it is believed.
    QTest::newRow("0, elevation NaN") << true << nan << true << 0.0 << false;
    QTest::newRow("0, no elevation") << false << 0.0 << true << 0.0 << true;
    QTest::newRow("-1, no elevation") << false << 0.0 << true << -1.0 << true;
    QTest::newRow("0, elevation 0") << true << 0.0 << true << 0.0 << true;
    QTest::newRow("-1, elevation -1") << true << -1.0 << true << -1.0 << true;
    QTest::newRow("0, elevation -1") << true << -1.0 << true << 0.0 << true;
    QTest::newRow("absent, elevation 45") << true << 45.0 << false << 0.0 << true;
    QTest::newRow("absent, nothing else") << false << 0.0 << false << 0.0 << true;
}

void TestSatelliteModel::azimuth()
{
    QFETCH(bool, hasElevation);
    QFETCH(double, elevation);
    QFETCH(bool, hasAzimuth);
    QFETCH(double, azimuth);
    QFETCH(bool, fallback);

    // A fresh identifier per row, so each fallback is drawn here; of the range
    // that is drawn and remembered, not computed from the identifier.
    static int nextId = 600;
    // The counter is static because the function runs once for each row. The eighteen rows use 600
    // to 617, clear of the ids from 700 on in the next test.
    const int id = nextId++;
    inView({ withAttributes(id, hasElevation, elevation, hasAzimuth, azimuth) });
    const double value = model->index(0).data(SatelliteModel::AzimuthRole).toDouble();
    if (!fallback) {
        QCOMPARE(value, azimuth);
        return;
    }
    // A chosen direction is a whole number of degrees from 0 to 359.
    QCOMPARE(value, std::floor(value));
    QVERIFY(value >= 0 && value < 360);
    // Asked again, from another row and another report: the same answer.
    inView({ satellite(1), satellite(2), withAttributes(id, false, 0, false, 0) });
    // Sorted behind 1 and 2, the satellite is now in row 2. Its direction must follow the id, not
    // the row.
    QCOMPARE(model->index(2).data(SatelliteModel::AzimuthRole).toDouble(), value);
}

// Identifiers of the range receivers use: drawn once and remembered, so later
// draws for others do not move a satellite.
void TestSatelliteModel::fallbackAzimuthIsStable()
{
    // The ids 700 to 899 used below must lie in the range whose directions are remembered; if that
    // range shrinks, the build stops here.
    static_assert(FallbackAzimuths::FirstTabledId <= 700 && 899 <= FallbackAzimuths::LastTabledId);
    inView({ withAttributes(700, false, 0, false, 0) });
    const double first = model->index(0).data(SatelliteModel::AzimuthRole).toDouble();
    // Reading a second time must not draw again.
    QCOMPARE(model->index(0).data(SatelliteModel::AzimuthRole).toDouble(), first);

    // Out of view for a while, as others draw theirs, then back in another
    // system and at another row.
    Satellites others;
    // Twenty other ids draw their own directions in between, which would expose a value that
    // depends on the latest draw.
    for (int id = 701; id <= 720; ++id)
        others << withAttributes(id, false, 0, false, 0);
    inView(others);
    inView({});
    // Elevation -1 with azimuth 0 counts as nothing reported, so the model falls back here too,
    // for another reason than on the first visit.
    QGeoSatelliteInfo back = withAttributes(700, true, -1, true, 0);
    back.setSatelliteSystem(QGeoSatelliteInfo::GLONASS);
    inView({ satellite(1), satellite(699), back });
    // 1, 699 and 700 sort in this order, so the returning satellite is in row 2.
    QCOMPARE(model->index(2).data(SatelliteModel::AzimuthRole).toDouble(), first);

    // Many identifiers draw whole degrees, not all the same.
    QSet<double> drawn;
    Satellites many;
    for (int id = 800; id < 900; ++id)
        many << withAttributes(id, false, 0, false, 0);
    inView(many);
    for (const QVariant &azimuth : column(SatelliteModel::AzimuthRole)) {
        const double value = azimuth.toDouble();
        QVERIFY(value >= 0 && value <= 359 && value == std::floor(value));
        drawn << value;
    }
    // A loose bound, so chance cannot fail it: a hundred even draws from 360 degrees give about 87
    // different values.
    QVERIFY(drawn.size() > 10);
}

void TestSatelliteModel::badInput_data()
{
    QTest::addColumn<Satellites>("report");

    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr int intMax = std::numeric_limits<int>::max();
    const double inf = qInf();
    const double nan = qQNaN();

    Satellites many;
    // The fixed seed gives the same satellites in every run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int i = 0; i < 500; ++i) {
        // 500 records share the ids 0 to 99, so repeats are certain. The strengths run from -5 to
        // 119, as the upper bound is excluded.
        many << scriptedSatellite(random.bounded(100), random.bounded(-5, 120),
                                  QGeoSatelliteInfo::SatelliteSystem(random.bounded(3)),
                                  random.bounded(90.0), random.bounded(360.0));
    }
    QTest::newRow("500 satellites, duplicated ids") << many;

    Satellites same;
    // The strengths 0 to 49 differ, so a record lost among the equal ids would be noticed.
    for (int i = 0; i < 50; ++i)
        same << scriptedSatellite(1, i);
    QTest::newRow("one id fifty times") << same;

    // The smallest and largest int as ids would overflow an ordering that subtracts one from the
    // other.
    QTest::newRow("extreme values") << Satellites {
        scriptedSatellite(intMin, intMin, QGeoSatelliteInfo::GPS, -1e308, 1e308),
        scriptedSatellite(intMax, intMax, QGeoSatelliteInfo::GLONASS, inf, -inf),
        scriptedSatellite(0, -1000, QGeoSatelliteInfo::Undefined, -inf, inf),
    };
    QTest::newRow("NaN attributes") << Satellites {
        withAttributes(1, true, nan, true, nan),
        withAttributes(2, true, nan, false, 0),
        withAttributes(3, false, 0, true, nan),
    };
    // Numbers outside the enumeration must still get a type text, which badInput() checks.
    QTest::newRow("unknown system") << Satellites {
        scriptedSatellite(4, 20, QGeoSatelliteInfo::SatelliteSystem(99)),
        scriptedSatellite(5, 20, QGeoSatelliteInfo::SatelliteSystem(-7)),
    };
}

void TestSatelliteModel::badInput()
{
    QFETCH(Satellites, report);
    // Sent before and after the view, so the ids arrive once without their rows and once with
    // them, the second time as an unchanged report.
    inUse(report);
    inView(report);
    inUse(report);
    readEverything();

    QCOMPARE(model->rowCount(), report.size());
    const Ids rows = ids();
    QVERIFY(std::is_sorted(rows.cbegin(), rows.cend()));
    // Repeated ids count each time, as in the report.
    QCOMPARE(model->countInUse(), report.size());
    // Every id in view was also reported in use, so no row may answer false.
    for (const QVariant &used : column(SatelliteModel::InUseRole))
        QVERIFY(used.toBool());
    // Strengths pass through untouched, in some order.
    QList<int> reported, shown;
    for (const QGeoSatelliteInfo &info : report)
        reported << info.signalStrength();
    for (const QVariant &strength : column(SatelliteModel::StrengthRole))
        shown << strength.toInt();
    // Both sides are sorted because the order among rows with equal ids is left open.
    std::sort(reported.begin(), reported.end());
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, reported);
    for (const QVariant &type : column(SatelliteModel::TypeRole))
        QVERIFY(!type.toString().isEmpty());
    // A direction to draw for every row.
    for (const QVariant &azimuth : column(SatelliteModel::AzimuthRole))
        QVERIFY(qIsFinite(azimuth.toDouble()));

    // Empties the model for the next row, which also shows that such input leaves no rows behind.
    inView({});
    inUse({});
    QCOMPARE(model->rowCount(), 0);
}

QTEST_MAIN(TestSatelliteModel)
#include "tst_satellitemodel.moc"
