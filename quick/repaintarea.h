// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QQuickItem>

class QAbstractItemModel;

// Draws nothing, but under the software renderer has its whole area repainted
// when many rows of a model change at once. The renderer keeps what it repaints
// as a region, and its cost grows with the square of the small rectangles in
// it: a hundred moving delegates make thousands. One rectangle over them all,
// marked first, keeps that region a single rectangle. Few changed rows are
// left to the renderer's own small repaints. Other renderers redraw the whole
// window anyway, and get no node.
class RepaintArea : public QQuickItem
{
    Q_OBJECT
    // The rows whose delegates lie under this item.
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    // From this many rows changed before a frame, the area is repainted whole.
    Q_PROPERTY(int wholeRepaintRows READ wholeRepaintRows WRITE setWholeRepaintRows NOTIFY
                   wholeRepaintRowsChanged)

public:
    explicit RepaintArea(QQuickItem *parent = nullptr);
    ~RepaintArea() override;

    QAbstractItemModel *model() const;
    void setModel(QAbstractItemModel *model);

    int wholeRepaintRows() const;
    void setWholeRepaintRows(int rows);

signals:
    void modelChanged();
    void wholeRepaintRowsChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void changed(int count);

    QPointer<QAbstractItemModel> m_model;
    QVector<QMetaObject::Connection> m_connections;
    int m_wholeRepaintRows = 16;
    // Rows changed since the last frame.
    int m_changed = 0;
};
