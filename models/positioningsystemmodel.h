// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractListModel>
#include <QColor>

// The three satellite systems (other, GPS, GLONASS) with names, colours and
// the number of satellites of each in view. The row is the system id.
class PositioningSystemModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        SystemIdRole = Qt::UserRole + 1,
        SystemNameRole,
        SystemColorRole,
        SystemCountRole,
    };

    explicit PositioningSystemModel(QObject *parent = nullptr);
    ~PositioningSystemModel() override;

    static PositioningSystemModel *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QColor getSystemColor(int inSystemID) const;

    static QString systemName(int systemId);
    static QColor systemColor(int systemId);
    static int countBySystem(int systemId);
};
