// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVector>

// A list view of another list model that keeps its rows across the source's
// resets and re-sorts. After each structural change of the source it compares
// the source's rows with the ones it holds, position by position, and reports
// only the difference: changed roles of kept rows, and rows added or removed at
// the end. Views then update their delegates in place instead of rebuilding all
// of them on every report.
class StableRowsModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY
                   sourceModelChanged)
    // Names of the source roles carried; empty for all of them. Roles the view
    // never reads are left out, so they are neither read nor compared.
    Q_PROPERTY(QStringList roles READ roles WRITE setRoles NOTIFY rolesChanged)
    // While false the rows stay as they are; set true again, they catch up at once.
    // For views out of sight, whose every change would otherwise be work for nothing.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit StableRowsModel(QObject *parent = nullptr);
    ~StableRowsModel() override;

    QAbstractItemModel *sourceModel() const;
    void setSourceModel(QAbstractItemModel *model);

    QStringList roles() const;
    void setRoles(const QStringList &roles);

    bool isActive() const;
    void setActive(bool active);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

signals:
    void sourceModelChanged();
    void rolesChanged();
    void activeChanged();

private:
    using Row = QVector<QVariant>;

    void rebuild();
    void sync();
    void syncRows(int first, int last, const QVector<int> &roles);
    Row readRow(int row) const;
    QVector<int> changedRoles(const Row &before, const Row &after) const;

    QPointer<QAbstractItemModel> m_source;
    QVector<QMetaObject::Connection> m_connections;
    QStringList m_roleNamesWanted;
    QVector<int> m_roleIds;
    QHash<int, QByteArray> m_roleNames;
    QVector<Row> m_rows;
    // Set while QML assigns the properties: rows are read once, when all are set.
    bool m_deferred = false;
    bool m_active = true;
    // The source changed while inactive.
    bool m_stale = false;
};
