// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stablerowsmodel.h"

// Holds a copy of the source's top-level rows, each a vector of role values in the column order of
// m_roleIds. Structural signals of the source lead to sync(), which trims, compares and extends
// the copy; dataChanged goes straight to syncRows() for the rows it names. A new source or role
// set goes through rebuild(), a full reset and the one place where the columns change, so held
// rows fit m_roleIds. Between classBegin() and componentComplete() nothing is read, and while
// inactive sync() and syncRows() only set m_stale, which setActive() later acts on.
StableRowsModel::StableRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

StableRowsModel::~StableRowsModel() = default;

QAbstractItemModel *StableRowsModel::sourceModel() const
{
    return m_source;
}

void StableRowsModel::setSourceModel(QAbstractItemModel *model)
{
    if (m_source == model)
        return;
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = model;
    if (model) {
        // The signals' arguments are ignored, because sync() finds the difference by comparing. A
        // move thus shows up as changed roles at the positions it touched.
        const auto structure = [this] { sync(); };
        m_connections = {
            connect(model, &QAbstractItemModel::modelReset, this, structure),
            connect(model, &QAbstractItemModel::layoutChanged, this, structure),
            connect(model, &QAbstractItemModel::rowsInserted, this, structure),
            connect(model, &QAbstractItemModel::rowsRemoved, this, structure),
            connect(model, &QAbstractItemModel::rowsMoved, this, structure),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QVector<int> &roles) {
                        // Only top-level rows are held; a child's row number would hit an
                        // unrelated row here.
                        if (!topLeft.isValid() || !bottomRight.isValid()
                            || topLeft.parent().isValid())
                            return;
                        syncRows(topLeft.row(), bottomRight.row(), roles);
                    }),
            // A deleted source leaves no rows behind.
            connect(model, &QObject::destroyed, this,
                    [this] {
                        // The QPointer is already null when destroyed is emitted, so rebuild()
                        // ends up with no rows and does not call into the dying model.
                        m_connections.clear();
                        rebuild();
                    }),
        };
    }
    rebuild();
    emit sourceModelChanged();
}

QStringList StableRowsModel::roles() const
{
    return m_roleNamesWanted;
}

void StableRowsModel::setRoles(const QStringList &roles)
{
    if (m_roleNamesWanted == roles)
        return;
    m_roleNamesWanted = roles;
    rebuild();
    emit rolesChanged();
}

bool StableRowsModel::isActive() const
{
    return m_active;
}

void StableRowsModel::setActive(bool active)
{
    if (m_active == active)
        return;
    // Set before sync(), which would otherwise return early and leave the rows stale.
    m_active = active;
    if (active && m_stale)
        sync();
    emit activeChanged();
}

int StableRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant StableRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // A role that is not carried has no column and yields an invalid QVariant, even if the source
    // knows it.
    const int column = m_roleIds.indexOf(role);
    return column < 0 ? QVariant() : m_rows.at(index.row()).at(column);
}

QHash<int, QByteArray> StableRowsModel::roleNames() const
{
    return m_roleNames;
}

void StableRowsModel::classBegin()
{
    m_deferred = true;
}

void StableRowsModel::componentComplete()
{
    // Cleared first, or rebuild() would return without reading anything.
    m_deferred = false;
    rebuild();
}

// A new source or a new role set: views must re-read everything.
void StableRowsModel::rebuild()
{
    if (m_deferred)
        return;
    // Role names change only inside a reset, since views look them up again after one. An inactive
    // model is rebuilt too.
    beginResetModel();
    m_stale = false;
    m_roleIds.clear();
    m_roleNames.clear();
    m_rows.clear();
    if (m_source) {
        const QHash<int, QByteArray> sourceRoles = m_source->roleNames();
        for (auto it = sourceRoles.cbegin(); it != sourceRoles.cend(); ++it) {
            if (m_roleNamesWanted.isEmpty()
                || m_roleNamesWanted.contains(QString::fromUtf8(it.value()))) {
                m_roleIds.append(it.key());
                m_roleNames.insert(it.key(), it.value());
            }
        }
        // QHash has no fixed order. Sorted, the columns and the role lists in dataChanged run by
        // ascending id.
        std::sort(m_roleIds.begin(), m_roleIds.end());
        const int count = m_source->rowCount();
        m_rows.reserve(count);
        for (int row = 0; row < count; ++row)
            m_rows.append(readRow(row));
    }
    endResetModel();
}

void StableRowsModel::sync()
{
    if (m_deferred)
        return;
    if (!m_active) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const int count = m_source ? m_source->rowCount() : 0;
    // Surplus rows go first, because syncRows() reads a source row for each row still held. With 5
    // rows held and 3 in the source, rows 3 to 4 are removed and 0 to 2 compared; with 3 held and
    // 5 in the source, 0 to 2 are compared and 3 to 4 inserted.
    if (count < m_rows.size()) {
        beginRemoveRows(QModelIndex(), count, m_rows.size() - 1);
        m_rows.resize(count);
        endRemoveRows();
    }
    if (!m_rows.isEmpty())
        syncRows(0, m_rows.size() - 1, {});
    if (count > m_rows.size()) {
        beginInsertRows(QModelIndex(), m_rows.size(), count - 1);
        for (int row = m_rows.size(); row < count; ++row)
            m_rows.append(readRow(row));
        endInsertRows();
    }
}

// Re-reads rows that exist on both sides and announces the roles that differ.
void StableRowsModel::syncRows(int first, int last, const QVector<int> &roles)
{
    if (m_deferred)
        return;
    if (!m_active) {
        m_stale = true;
        return;
    }
    first = qMax(first, 0);
    // The source may name rows not held here. With no rows last becomes -1 and the loop does not
    // run.
    last = qMin(last, m_rows.size() - 1);
    // Neighbouring rows with the same changed roles go out as one range: views
    // take a change signal at a cost that grows with their number of delegates.
    int rangeStart = -1;
    QVector<int> rangeRoles;
    const auto flush = [&](int end) {
        if (rangeStart >= 0)
            emit dataChanged(index(rangeStart), index(end), rangeRoles);
        rangeStart = -1;
    };
    for (int row = first; row <= last; ++row) {
        Row now = readRow(row);
        QVector<int> changed = changedRoles(m_rows.at(row), now);
        // An empty list means any role may have changed. Otherwise only the named roles are
        // announced and stored; a difference in another role keeps its old value here, so a later
        // comparison can still find it.
        if (!roles.isEmpty()) {
            changed.erase(std::remove_if(changed.begin(), changed.end(),
                                         [&roles](int role) { return !roles.contains(role); }),
                          changed.end());
            for (int role : roles) {
                const int column = m_roleIds.indexOf(role);
                if (column >= 0)
                    m_rows[row][column] = now.at(column);
            }
        } else {
            m_rows[row] = std::move(now);
        }
        // If rows 2, 3 and 5 change the same role and row 4 does not, row 4 closes the range 2 to
        // 3 and row 5 opens a new one. Without an open range flush() does nothing.
        if (changed.isEmpty() || changed != rangeRoles)
            flush(row - 1);
        if (!changed.isEmpty() && rangeStart < 0) {
            rangeStart = row;
            rangeRoles = changed;
        }
    }
    // Closes a range that reaches the last row.
    flush(last);
}

StableRowsModel::Row StableRowsModel::readRow(int row) const
{
    // Needs a source: with none, sync() counts 0 rows and rebuild() skips reading, so neither gets
    // here.
    const QModelIndex at = m_source->index(row, 0);
    Row values;
    values.reserve(m_roleIds.size());
    for (int role : m_roleIds)
        values.append(at.data(role));
    return values;
}

namespace {

// Compared with their types: a strength of 0 is not an absent value. QVariant
// compares floating point with a tolerance, which would hide small changes, and
// finds NaN unequal to itself, which would announce a row on every report.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Checked first because QVariant's own comparison may convert between types, making the number
    // 1 equal to the text "1".
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == QMetaType::Double || a.userType() == QMetaType::Float) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y || (qIsNaN(x) && qIsNaN(y));
    }
    return a == b;
}

} // namespace

// Both rows need one value per entry of m_roleIds. The result follows column order, so syncRows()
// can compare two such lists directly.
QVector<int> StableRowsModel::changedRoles(const Row &before, const Row &after) const
{
    QVector<int> changed;
    for (int column = 0; column < m_roleIds.size(); ++column) {
        if (!sameValue(before.at(column), after.at(column)))
            changed.append(m_roleIds.at(column));
    }
    return changed;
}
