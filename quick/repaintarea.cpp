// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "repaintarea.h"

#include <QAbstractItemModel>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRendererInterface>

// Adds up the rows that a model's signals report as changed and, at the next frame, turns the sum
// into at most one dirty mark on a transparent rectangle node. Each signal goes through changed(),
// which also schedules the frame. updatePaintNode() then compares the sum with the threshold and
// starts it again from zero.
RepaintArea::RepaintArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

RepaintArea::~RepaintArea() = default;

QAbstractItemModel *RepaintArea::model() const
{
    return m_model;
}

void RepaintArea::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    // The lambdas capture this and not the sender, so connections left from the old model would go
    // on adding its rows to the count.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        m_connections << connect(model, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &first, const QModelIndex &last) {
                                     // Both ends are inclusive: rows 3 to 5 count as 3.
                                     changed(last.row() - first.row() + 1);
                                 })
                      << connect(model, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex &, int first, int last) {
                                     changed(last - first + 1);
                                 })
                      << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                 [this](const QModelIndex &, int first, int last) {
                                     changed(last - first + 1);
                                 })
                      << connect(model, &QAbstractItemModel::modelReset, this,
                                 [this, model] { changed(model->rowCount()); })
                      << connect(model, &QAbstractItemModel::layoutChanged, this,
                                 [this, model] { changed(model->rowCount()); });
    }
    emit modelChanged();
}

int RepaintArea::wholeRepaintRows() const
{
    return m_wholeRepaintRows;
}

void RepaintArea::setWholeRepaintRows(int rows)
{
    if (m_wholeRepaintRows == rows)
        return;
    m_wholeRepaintRows = rows;
    emit wholeRepaintRowsChanged();
}

// Signals before one frame add up, and a row reported twice counts twice: with the default 16,
// reports of 10 and 6 rows reach the threshold.
void RepaintArea::changed(int count)
{
    // The delegates change in this frame too: asking for one costs nothing more.
    m_changed += count;
    update();
}

QSGNode *RepaintArea::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const bool whole = m_changed >= m_wholeRepaintRows;
    // Cleared before the early return, so that rows counted while no node exists don't carry over
    // into a later frame.
    m_changed = 0;
    if (window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software
        || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    // Transparent: painting it costs nothing, but what lies under its marked
    // rectangle is repainted.
    auto *node = static_cast<QSGRectangleNode *>(oldNode);
    if (!node) {
        node = window()->createRectangleNode();
        node->setColor(Qt::transparent);
    }
    // A new or resized rectangle is repainted through setRect() whatever the count, so only an
    // unchanged one needs the explicit mark.
    if (node->rect() != boundingRect())
        node->setRect(boundingRect());
    else if (whole)
        node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
