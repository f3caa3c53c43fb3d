// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickItem>

class QSGTextureProvider;

// Draws the texture of another item in one colour, the way ColorOverlay does,
// but with a material the scene graph can merge: all tints of one colour on
// one texture then take a single draw call, where a ShaderEffect takes one each.
// Without OpenGL (the software renderer) it tints an Image's file on the CPU
// instead, and draws any other source untinted.
class ColorTint : public QQuickItem
{
    Q_OBJECT
    // An item that provides a texture, such as an Image.
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Also draws the source beneath the tint, as the source item shown under it
    // would be, so that the source can stay hidden: one draw instead of two.
    Q_PROPERTY(
        bool sourceBeneath READ sourceBeneath WRITE setSourceBeneath NOTIFY sourceBeneathChanged)

public:
    explicit ColorTint(QQuickItem *parent = nullptr);
    ~ColorTint() override;

    QQuickItem *source() const;
    void setSource(QQuickItem *source);

    QColor color() const;
    void setColor(const QColor &color);

    bool sourceBeneath() const;
    void setSourceBeneath(bool beneath);

signals:
    void sourceChanged();
    void colorChanged();
    void sourceBeneathChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void releaseResources() override;

private:
    void watchProvider();
    QSGNode *updateImageNode(QSGNode *oldNode);

    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    QMetaObject::Connection m_providerConnection;
    QColor m_color = Qt::transparent;
    bool m_sourceBeneath = false;
    // Render thread only: the rectangle the node's geometry was built for, and
    // what the image of a renderer without shaders was made from.
    QRectF m_drawnRect;
    QString m_drawnKey;
};
