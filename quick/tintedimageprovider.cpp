// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tintedimageprovider.h"

#include <QColor>
#include <QImage>
#include <QMutexLocker>

namespace {

// One premultiplied pixel of the source shown with ColorOverlay's tint over it:
// the overlay's own shader, then the overlay blended over the source.
QRgb tintPixel(QRgb pixel, const QColor &color)
{
    const int alpha = qAlpha(pixel);
    if (alpha == 0)
        return 0;
    const qreal a = alpha / 255.0;
    const qreal mix = color.alphaF();
    const qreal keep = 1 - a;
    const auto channel = [&](int source, qreal tint) {
        const qreal overlay = (source / 255.0 / a * (1 - mix) + tint * mix) * a;
        return qBound(0, qRound((overlay + source / 255.0 * keep) * 255), 255);
    };
    return qRgba(channel(qRed(pixel), color.redF()), channel(qGreen(pixel), color.greenF()),
                 channel(qBlue(pixel), color.blueF()),
                 qBound(0, qRound((a + a * keep) * 255), 255));
}

} // namespace

TintedImageProvider::TintedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

TintedImageProvider::~TintedImageProvider() = default;

QString TintedImageProvider::id()
{
    return QStringLiteral("tinted");
}

QImage TintedImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const int slash = id.indexOf(QLatin1Char('/'));
    const QColor color(QStringLiteral("#") + id.left(slash));
    QImage from = slash > 0 && color.isValid() ? source(id.mid(slash + 1)) : QImage();
    if (!from.isNull() && !requestedSize.isEmpty())
        from = from.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage image(from.size(), QImage::Format_ARGB32_Premultiplied);
    // The last pixel tinted at each alpha: an icon of one colour, such as the
    // white ones, is then tinted by looking its pixels up.
    struct Tinted
    {
        QRgb from = 0;
        QRgb to = 0;
    };
    Tinted tinted[256];
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(from.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            Tinted &last = tinted[qAlpha(in[x])];
            if (last.from != in[x]) {
                last.from = in[x];
                last.to = tintPixel(in[x], color);
            }
            out[x] = last.to;
        }
    }
    if (size)
        *size = image.size();
    return image;
}

// The decoded resource, premultiplied as the tint reads it, kept while the
// images asked for with it are made: every colour and size comes from it.
QImage TintedImageProvider::source(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    auto found = m_sources.find(path);
    if (found == m_sources.end()) {
        if (m_sources.isEmpty()) {
            QMetaObject::invokeMethod(
                &m_releaser,
                [this] {
                    QMutexLocker locker(&m_mutex);
                    m_sources.clear();
                },
                Qt::QueuedConnection);
        }
        found = m_sources.insert(path,
                                 QImage(QStringLiteral(":/") + path)
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return *found;
}
