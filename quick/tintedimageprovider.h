// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QQuickImageProvider>

// Images of the application's resources in one colour, as an Image under a
// ColorOverlay of that colour draws them. The engine's image cache asks for
// each colour and size once, and the views draw plain images, with no shader
// and no tint in their frames. Each resource is decoded once for the images
// asked for together, and let go when the event loop next runs: the cache
// keeps what was made from it, and only a new size needs it again.
//
// An id is "<colour>/<resource path>", the colour as QColor names it without
// its "#": "ff5555/qml/images/gps-satellite.png". With a requested size (an
// Image's sourceSize), the image is scaled to it before it is tinted.
class TintedImageProvider : public QQuickImageProvider
{
public:
    TintedImageProvider();
    ~TintedImageProvider() override;

    // The scheme's host: "image://tinted/…".
    static QString id();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QImage source(const QString &path);

    // Images may be asked for from the engine's image loading thread.
    QMutex m_mutex;
    QHash<QString, QImage> m_sources;
    // Lets the decoded resources go, in the thread the provider was made in.
    QObject m_releaser;
};
