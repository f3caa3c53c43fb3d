// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stablerowsmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

namespace {

// Checks that StableRowsModel turns a reset of its source into row-level signals: dataChanged for
// the rows that differ, and a removal or insertion at the end when the row count differs.
// ResettingList plays the source, and signal spies record what the model announces. The helpers
// rowsOf(), changes() and range() reduce contents and recordings to plain values that QCOMPARE can
// compare. A QAbstractItemModelTester watches the model in each test and fails it when a signal or
// index breaks the rules for item models.
constexpr auto TestMode = QAbstractItemModelTester::FailureReportingMode::QtTest;

enum Role { IdRole = Qt::UserRole + 1, ValueRole, NameRole, RealRole };

struct Record
{
    int id;
    int value;
    // The default lets most rows be written as { id, value }, leaving the double to the tests
    // about exact comparison and NaN.
    double real = 0;
};

using Records = QVector<Record>;

// A list that, like the satellite model, replaces all its rows with a reset.
class ResettingList : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The rows are swapped between the begin and end calls, so a listener that reads the list on
    // modelReset already gets the new ones.
    void replace(const Records &records)
    {
        beginResetModel();
        m_records = records;
        endResetModel();
    }

    // The row must exist, as there is no bounds check. The roles go out as given, even when they
    // don't name what changed, and an empty list means by Qt convention that any role may have
    // changed.
    void setValue(int row, int value, const QVector<int> &roles = {})
    {
        m_records[row].value = value;
        emit dataChanged(index(row), index(row), roles);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_records.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index kept from before a shrinking reset can lie past the end; it yields an invalid
        // QVariant instead of a read outside the vector.
        if (!index.isValid() || index.row() >= m_records.size())
            return {};
        const Record &record = m_records.at(index.row());
        switch (role) {
        case IdRole:
            return record.id;
        case ValueRole:
            return record.value;
        // The name derives from the id, so a new id changes two roles at once: going from 3 to 4
        // also turns "#3" into "#4".
        case NameRole:
            return QStringLiteral("#%1").arg(record.id);
        case RealRole:
            return record.real;
        }
        return {};
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return {
            { IdRole, "id" }, { ValueRole, "value" }, { NameRole, "name" }, { RealRole, "real" }
        };
    }

private:
    Records m_records;
};

// Reads through index() and data() as a view would, so the same call serves the source, the proxy
// and the model. A role the model doesn't offer reads as 0, because toInt() is applied to an
// invalid QVariant.
QVector<QPair<int, int>> rowsOf(const QAbstractItemModel *model)
{
    QVector<QPair<int, int>> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows.append({ index.data(IdRole).toInt(), index.data(ValueRole).toInt() });
    }
    return rows;
}

// Rows and roles announced by the model, one "row:role,role" entry per signal.
QByteArrayList changes(const QSignalSpy &spy)
{
    QByteArrayList entries;
    for (const QList<QVariant> &arguments : spy) {
        // A recorded QModelIndex keeps its own row number, so this is the row at the time of the
        // signal, even if rows have come or gone since.
        const int first = arguments.at(0).toModelIndex().row();
        const int last = arguments.at(1).toModelIndex().row();
        QByteArrayList roles;
        for (int role : arguments.at(2).value<QVector<int>>())
            roles << QByteArray::number(role - Qt::UserRole);
        // Rows 0 to 2 with id, value and name give "0-2:1,2,3". The roles stay in the order the
        // signal listed them, so "1,3" and "3,1" count as different.
        entries << QByteArray::number(first) + '-' + QByteArray::number(last) + ':'
                + roles.join(',');
    }
    return entries;
}

// First and last row of the first recorded insertion or removal, or { -1, -1 } when there was
// none. Argument 0 of these signals is the parent index, so the rows are arguments 1 and 2.
QPair<int, int> range(const QSignalSpy &spy)
{
    if (spy.isEmpty())
        return { -1, -1 };
    return { spy.first().at(1).toInt(), spy.first().at(2).toInt() };
}

// Two rows seen through the model under test.
struct TwoRows
{
    // The source is filled before it is attached and the tester comes last, so a test starts with
    // a model that already holds both rows.
    TwoRows()
    {
        source.replace({ { 3, 30 }, { 5, 50 } });
        model.setSourceModel(&source);
        tester = std::make_unique<QAbstractItemModelTester>(&model, TestMode);
    }

    // The order of these members matters: they are destroyed in reverse, so the tester goes before
    // the model it watches, and the model before its source.
    ResettingList source;
    StableRowsModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Test columns store their values in a QVariant, which needs the type declared. The macro
// specialises a Qt template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Records)

class TestStableRowsModel : public QObject
{
    Q_OBJECT

private slots:
    void resetBecomesDifference_data();
    void resetBecomesDifference();
    void sourceChangesPassOn();
    void chosenRolesOnly();
    void followsSortingProxy();
    void pausedWhileInactive();
    void deletedSource();
};

void TestStableRowsModel::resetBecomesDifference_data()
{
    QTest::addColumn<Records>("before");
    QTest::addColumn<Records>("after");
    QTest::addColumn<QByteArrayList>("changed");
    // -1 means that no such signal is expected. The last removed row needs no column, because a
    // removal is expected to reach the end of the old rows.
    QTest::addColumn<int>("removedFrom");
    QTest::addColumn<int>("insertedFrom");
    QTest::addColumn<int>("insertedTo");

    const Records three { { 3, 30 }, { 5, 50 }, { 9, 90 } };
    // Role numbers relative to Qt::UserRole: 1 id, 2 value, 3 name, 4 real.
    QTest::newRow("same rows") << three << three << QByteArrayList() << -1 << -1 << -1;
    QTest::newRow("one value") << three << Records { { 3, 30 }, { 5, 51 }, { 9, 90 } }
                               << QByteArrayList { "1-1:2" } << -1 << -1 << -1;
    QTest::newRow("neighbours, one range") << three << Records { { 3, 31 }, { 5, 51 }, { 9, 90 } }
                                           << QByteArrayList { "0-1:2" } << -1 << -1 << -1;
    QTest::newRow("kept row between") << three << Records { { 3, 31 }, { 5, 50 }, { 9, 91 } }
                                      << QByteArrayList { "0-0:2", "2-2:2" } << -1 << -1 << -1;
    // The new id in row 1 changes its name too, while its neighbours change only their value.
    // Ranges join only rows with equal roles, so three adjacent rows take three signals.
    QTest::newRow("different roles")
        << three << Records { { 3, 31 }, { 6, 60 }, { 9, 91 } }
        << QByteArrayList { "0-0:2", "1-1:1,2,3", "2-2:2" } << -1 << -1 << -1;
    QTest::newRow("fewer rows") << three << Records { { 3, 30 } } << QByteArrayList() << 1 << -1
                                << -1;
    QTest::newRow("more rows") << three
                               << Records { { 3, 30 }, { 5, 50 }, { 9, 90 }, { 11, 1 }, { 12, 2 } }
                               << QByteArrayList() << -1 << 3 << 4;
    // Rows are matched by position, not by id: 1, 3, 5 overwrite 3, 5, 9 in rows 0 to 2, and 9
    // comes back as the inserted row 3.
    QTest::newRow("new first row")
        << three << Records { { 1, 10 }, { 3, 30 }, { 5, 50 }, { 9, 90 } }
        << QByteArrayList { "0-2:1,2,3" } << -1 << 3 << 3;
    QTest::newRow("to empty") << three << Records() << QByteArrayList() << 0 << -1 << -1;
    QTest::newRow("from empty") << Records() << three << QByteArrayList() << -1 << 0 << 2;
    // Doubles compare exactly, and NaN stays NaN.
    const double nan = qQNaN();
    QTest::newRow("tiny double change")
        << Records { { 3, 30, 45.0 } } << Records { { 3, 30, 45.0000000000001 } }
        << QByteArrayList { "0-0:4" } << -1 << -1 << -1;
    // NaN is unequal to itself, so a plain == would announce this row after every reset.
    QTest::newRow("same NaN") << Records { { 3, 30, nan } } << Records { { 3, 30, nan } }
                              << QByteArrayList() << -1 << -1 << -1;
    QTest::newRow("to NaN") << Records { { 3, 30, 45.0 } } << Records { { 3, 30, nan } }
                            << QByteArrayList { "0-0:4" } << -1 << -1 << -1;
    QTest::newRow("from NaN") << Records { { 3, 30, nan } } << Records { { 3, 30, 0.0 } }
                              << QByteArrayList { "0-0:4" } << -1 << -1 << -1;
}

void TestStableRowsModel::resetBecomesDifference()
{
    QFETCH(Records, before);
    QFETCH(Records, after);
    QFETCH(QByteArrayList, changed);
    QFETCH(int, removedFrom);
    QFETCH(int, insertedFrom);
    QFETCH(int, insertedTo);

    ResettingList source;
    source.replace(before);
    StableRowsModel model;
    model.setSourceModel(&source);
    QAbstractItemModelTester tester(&model, TestMode);
    QCOMPARE(rowsOf(&model), rowsOf(&source));

    // The spies start after the source is attached, so only the signals caused by the second
    // replace() are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    source.replace(after);

    QCOMPARE(resets.count(), 0);
    QCOMPARE(changes(dataChanges), changed);
    // For "fewer rows" this is 1 to 2: the first removed row from the table, and the last of the
    // three old rows.
    QCOMPARE(range(removals),
             removedFrom < 0 ? qMakePair(-1, -1) : qMakePair(removedFrom, before.size() - 1));
    QCOMPARE(range(insertions), qMakePair(insertedFrom, insertedTo));
    QCOMPARE(rowsOf(&model), rowsOf(&source));
    // After "to empty" the source has no row 0 and returns an invalid QVariant, and the model has
    // to match that as well.
    QCOMPARE(model.index(0, 0).data(NameRole), source.index(0, 0).data(NameRole));
}

// Changes the source announces itself reach the view with only the roles that differ.
void TestStableRowsModel::sourceChangesPassOn()
{
    TwoRows fixture;
    ResettingList &source = fixture.source;
    StableRowsModel &model = fixture.model;
    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);

    source.setValue(1, 55);
    source.setValue(0, 30); // announced, but the same value
    source.setValue(0, 31, { IdRole }); // the value changed, but only the id is announced
    QCOMPARE(changes(dataChanges), QByteArrayList { "1-1:2" });
    QCOMPARE(rowsOf(&model), (QVector<QPair<int, int>> { { 3, 30 }, { 5, 55 } }));

    // The model still holds 30 here, since 31 came without ValueRole. Naming the role now takes it
    // straight to 32.
    source.setValue(0, 32, { ValueRole });
    QCOMPARE(changes(dataChanges), (QByteArrayList { "1-1:2", "0-0:2" }));
    QCOMPARE(model.index(0, 0).data(ValueRole).toInt(), 32);
}

void TestStableRowsModel::chosenRolesOnly()
{
    ResettingList source;
    source.replace({ { 3, 30 } });
    StableRowsModel model;
    model.setRoles({ QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("unknown") });
    // This spy is set up before setSourceModel(), because attaching the source is itself the one
    // reset expected.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setSourceModel(&source);
    QAbstractItemModelTester tester(&model, TestMode);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.roleNames(),
             (QHash<int, QByteArray> { { IdRole, "id" }, { NameRole, "name" } }));
    QVERIFY(!model.index(0, 0).data(ValueRole).isValid());

    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);
    // The value is not among the chosen roles, so neither a reset nor the source's own signal
    // about it may get through. A new id does, together with the name made from it.
    source.replace({ { 3, 99 } });
    source.setValue(0, 98);
    QCOMPARE(dataChanges.count(), 0);
    source.replace({ { 4, 99 } });
    QCOMPARE(changes(dataChanges), QByteArrayList { "0-0:1,3" });
    QCOMPARE(model.index(0, 0).data(NameRole).toString(), QStringLiteral("#4"));

    // An empty list brings back all roles of the source. Since the set of roles changes, a second
    // reset is expected.
    model.setRoles({});
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.roleNames(), source.roleNames());
}

// A re-sort of a sorting proxy moves no rows: the rows take the new values in place.
void TestStableRowsModel::followsSortingProxy()
{
    ResettingList source;
    source.replace({ { 3, 30 }, { 5, 50 }, { 9, 90 } });
    QSortFilterProxyModel sorted;
    sorted.setSortRole(ValueRole);
    sorted.setSourceModel(&source);
    sorted.sort(0, Qt::DescendingOrder);
    StableRowsModel model;
    model.setSourceModel(&sorted);
    QAbstractItemModelTester tester(&model, TestMode);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // QSortFilterProxyModel reports a re-sort as layoutChanged. The model has to translate it into
    // changed data, so this count stays 0.
    QSignalSpy moves(&model, &QAbstractItemModel::layoutChanged);

    // The value 95 lifts id 3 from the last place to the first: the proxy goes from 90, 50, 30 to
    // 95, 90, 50.
    source.setValue(0, 95);
    QCOMPARE(rowsOf(&model), (QVector<QPair<int, int>> { { 3, 95 }, { 9, 90 }, { 5, 50 } }));
    source.replace({ { 5, 10 }, { 7, 70 } });
    QCOMPARE(rowsOf(&model), (QVector<QPair<int, int>> { { 7, 70 }, { 5, 10 } }));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(moves.count(), 0);
}

void TestStableRowsModel::pausedWhileInactive()
{
    TwoRows fixture;
    ResettingList &source = fixture.source;
    StableRowsModel &model = fixture.model;
    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);

    model.setActive(false);
    source.setValue(0, 31);
    source.replace({ { 3, 32 }, { 5, 50 }, { 7, 70 } });
    QCOMPARE(dataChanges.count() + insertions.count(), 0);
    QCOMPARE(rowsOf(&model), (QVector<QPair<int, int>> { { 3, 30 }, { 5, 50 } }));

    model.setActive(true);
    // Activation compares the source with the rows held since the pause. Row 0 goes from 30 to 32
    // in one signal, the 31 in between is never seen, and row 2 is new.
    QCOMPARE(changes(dataChanges), QByteArrayList { "0-0:2" });
    QCOMPARE(range(insertions), qMakePair(2, 2));
    QCOMPARE(rowsOf(&model), rowsOf(&source));
    // Nothing changed meanwhile: nothing to announce.
    model.setActive(false);
    model.setActive(true);
    // Still the one change and one insertion from the first activation.
    QCOMPARE(dataChanges.count() + insertions.count(), 2);
}

void TestStableRowsModel::deletedSource()
{
    auto source = std::make_unique<ResettingList>();
    source->replace({ { 3, 30 }, { 5, 50 } });
    StableRowsModel model;
    model.setSourceModel(source.get());
    QAbstractItemModelTester tester(&model, TestMode);
    // The source dies before the model, which must drop its rows, roles and pointer rather than
    // keep referring to it.
    source.reset();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.sourceModel(), nullptr);
    QVERIFY(model.roleNames().isEmpty());
}

QTEST_GUILESS_MAIN(TestStableRowsModel)
#include "tst_stablerowsmodel.moc"
