// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "colortint.h"

#include <QCache>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlFile>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGMaterial>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureProvider>
#include <QtMath>

namespace {

// Carries the state of one tinted rectangle from the item to the shader: updatePaintNode() fills
// the fields, compare() orders materials for the renderer, and TintShader::updateState() turns the
// fields into uniforms. The texture is borrowed and not deleted here.
class TintMaterial : public QSGMaterial
{
public:
    // Tinted pixels keep partial alpha, so they must be blended with what lies behind them; an
    // opaque material would overwrite it.
    TintMaterial() { setFlag(Blending); }

    QSGMaterialType *type() const override
    {
        // The scene graph tells kinds of material apart by this address, so all instances have to
        // return the same one to share a shader.
        static QSGMaterialType type;
        return &type;
    }

    QSGMaterialShader *createShader() const override;

    int compare(const QSGMaterial *other) const override
    {
        // The renderer compares only materials of the same type(), which is what makes this cast
        // valid. A result of 0 lets it draw both with one set of uniforms, so each field the
        // shader reads must take part.
        const auto *that = static_cast<const TintMaterial *>(other);
        const int ours = texture ? texture->textureId() : 0;
        const int theirs = that->texture ? that->texture->textureId() : 0;
        if (ours != theirs)
            return ours < theirs ? -1 : 1;
        if (color != that->color)
            return color.rgba() < that->color.rgba() ? -1 : 1;
        return int(sourceBeneath) - int(that->sourceBeneath);
    }

    QSGTexture *texture = nullptr;
    QColor color;
    bool sourceBeneath = false;
};

class TintShader : public QSGMaterialShader
{
public:
    const char *vertexShader() const override
    {
        return "uniform highp mat4 qt_Matrix;\n"
               "attribute highp vec4 qt_VertexPosition;\n"
               "attribute highp vec2 qt_VertexTexCoord;\n"
               "varying mediump vec2 qt_TexCoord0;\n"
               "void main() {\n"
               "    qt_TexCoord0 = qt_VertexTexCoord;\n"
               "    gl_Position = qt_Matrix * qt_VertexPosition;\n"
               "}\n";
    }

    // ColorOverlay's own fragment shader; with the source beneath, the result of
    // drawing the source and then the overlay over it, in one step.
    const char *fragmentShader() const override
    {
        // Colours are premultiplied, so each is divided by its alpha before mixing; the max()
        // keeps a zero alpha from dividing by zero. Half-transparent red (0.5, 0, 0, 0.5) under
        // opaque blue at full opacity gives an overlay of (0, 0, 0.5, 0.5). With beneath at 1,
        // half of the source is added: (0.25, 0, 0.5, 0.75). Keep tintPixel() in step with changes
        // here.
        return "varying mediump vec2 qt_TexCoord0;\n"
               "uniform highp float qt_Opacity;\n"
               "uniform lowp sampler2D source;\n"
               "uniform highp vec4 color;\n"
               "uniform highp float beneath;\n"
               "void main() {\n"
               "    highp vec4 pixelColor = texture2D(source, qt_TexCoord0);\n"
               "    highp vec4 overlay = vec4(mix(pixelColor.rgb / max(pixelColor.a, 0.00390625),\n"
               "                                  color.rgb / max(color.a, 0.00390625), color.a)\n"
               "                              * pixelColor.a, pixelColor.a) * qt_Opacity;\n"
               "    gl_FragColor = overlay\n"
               "                   + beneath * pixelColor * qt_Opacity * (1.0 - overlay.a);\n"
               "}\n";
    }

    const char *const *attributeNames() const override
    {
        // The order must match the vertex layout of the geometry, position first and then texture
        // coordinate; the null ends the list.
        static const char *const names[] = { "qt_VertexPosition", "qt_VertexTexCoord", nullptr };
        return names;
    }

    void updateState(const RenderState &state, QSGMaterial *newMaterial,
                     QSGMaterial *oldMaterial) override
    {
        auto *material = static_cast<TintMaterial *>(newMaterial);
        auto *old = static_cast<TintMaterial *>(oldMaterial);
        if (state.isMatrixDirty())
            program()->setUniformValue(m_matrix, state.combinedMatrix());
        if (state.isOpacityDirty())
            program()->setUniformValue(m_opacity, state.opacity());
        // There is no old material when the shader has just been activated, so everything is
        // uploaded then; afterwards only what differs.
        if (!old || old->sourceBeneath != material->sourceBeneath)
            program()->setUniformValue(m_beneath, material->sourceBeneath ? 1.0f : 0.0f);
        if (!old || old->color != material->color) {
            // Premultiplied, as a ShaderEffect passes a colour.
            const QColor &c = material->color;
            program()->setUniformValue(m_color, float(c.redF() * c.alphaF()),
                                       float(c.greenF() * c.alphaF()),
                                       float(c.blueF() * c.alphaF()), float(c.alphaF()));
        }
        // Bound at every update, on the unit that initialize() gives the sampler.
        if (material->texture) {
            QOpenGLContext::currentContext()->functions()->glActiveTexture(GL_TEXTURE0);
            material->texture->bind();
        }
    }

private:
    void initialize() override
    {
        m_matrix = program()->uniformLocation("qt_Matrix");
        m_opacity = program()->uniformLocation("qt_Opacity");
        m_color = program()->uniformLocation("color");
        m_beneath = program()->uniformLocation("beneath");
        program()->setUniformValue(program()->uniformLocation("source"), 0);
    }

    int m_matrix = -1;
    int m_opacity = -1;
    int m_color = -1;
    int m_beneath = -1;
};

QSGMaterialShader *TintMaterial::createShader() const
{
    return new TintShader;
}

// What the fragment shader makes of one premultiplied pixel, for renderers
// that cannot run it.
QRgb tintPixel(QRgb pixel, const QColor &color, bool beneath)
{
    const int alpha = qAlpha(pixel);
    // Also keeps the division by a below from dividing by zero.
    if (alpha == 0)
        return 0;
    const qreal a = alpha / 255.0;
    const qreal mix = color.alphaF();
    // The share of the source that shows through the overlay. For the premultiplied pixel (128, 0,
    // 0, 128) and opaque blue, a is about 0.502 and keep 0.498: red becomes 64, blue 128 and alpha
    // 192. Without the source beneath, keep is 0 and the result is (0, 0, 128, 128).
    const qreal keep = beneath ? 1 - a : 0;
    const auto channel = [&](int source, qreal tint) {
        const qreal overlay = (source / 255.0 / a * (1 - mix) + tint * mix) * a;
        return qBound(0, qRound((overlay + source / 255.0 * keep) * 255), 255);
    };
    return qRgba(channel(qRed(pixel), color.redF()), channel(qGreen(pixel), color.greenF()),
                 channel(qBlue(pixel), color.blueF()),
                 qBound(0, qRound((a + a * keep) * 255), 255));
}

// What a tinted image is made from.
QString tintKey(const QString &path, const QColor &color, bool beneath, const QSize &size)
{
    // Holds every input that changes the pixels. It serves both as the cache key and, in
    // updateImageNode(), to tell whether the node's texture is still current; a new input to the
    // tint belongs here too.
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(path)
        .arg(color.rgba())
        .arg(beneath)
        .arg(size.width())
        .arg(size.height());
}

// The image of a file or a resource, tinted at the size it is drawn at. Shared:
// the radar draws many icons of one image in a few colours.
QImage tintedImage(const QString &path, const QColor &color, bool beneath, const QSize &size)
{
    static QMutex mutex;
    // In bytes: a few hundred icons of the radar's size.
    static QCache<QString, QImage> tinted(4 << 20);
    const QString key = tintKey(path, color, beneath, size);
    // Held through loading and tinting as well, so render threads of several windows neither
    // corrupt the cache nor make the same image twice.
    QMutexLocker locker(&mutex);
    // The returned copy shares the pixels and stays valid if the cache later evicts its entry.
    if (const QImage *cached = tinted.object(key))
        return *cached;
    QImage image(path);
    if (!image.isNull()) {
        // The image is stretched to the item's size. The conversion gives tintPixel() the
        // premultiplied 32-bit pixels it expects and makes the cast of each line to QRgb valid.
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = tintPixel(line[x], color, beneath);
        }
    }
    // A file that cannot be read is cached as a null image at cost 1, so it is not tried again at
    // each paint. The cache takes the new copy and deletes it at once if it alone exceeds the
    // limit, so the local image is what gets returned.
    tinted.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}

} // namespace

ColorTint::ColorTint(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
}

ColorTint::~ColorTint() = default;

QQuickItem *ColorTint::source() const
{
    return m_source;
}

void ColorTint::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    m_source = source;
    // The new source's provider is looked up by watchProvider() during the paint that update()
    // asks for, since a texture provider belongs to the render thread.
    m_provider.clear();
    update();
    emit sourceChanged();
}

QColor ColorTint::color() const
{
    return m_color;
}

void ColorTint::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

bool ColorTint::sourceBeneath() const
{
    return m_sourceBeneath;
}

void ColorTint::setSourceBeneath(bool beneath)
{
    if (m_sourceBeneath == beneath)
        return;
    m_sourceBeneath = beneath;
    update();
    emit sourceBeneathChanged();
}

// Called by updatePaintNode(): on the render thread, with the main thread
// blocked, so it may read the item; the provider's signal comes back queued.
void ColorTint::watchProvider()
{
    QSGTextureProvider *provider
        = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    // An unchanged provider keeps its connection, so repeated paints do not pile up connections.
    if (provider == m_provider)
        return;
    disconnect(m_providerConnection);
    m_provider = provider;
    if (provider)
        m_providerConnection = connect(provider, &QSGTextureProvider::textureChanged, this,
                                       &QQuickItem::update, Qt::QueuedConnection);
}

QSGNode *ColorTint::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    watchProvider();
    // The shader is OpenGL's; other renderers, such as the software one, get an image.
    if (window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
        return updateImageNode(oldNode);
    QSGTexture *texture = m_provider ? m_provider->texture() : nullptr;
    if (texture && texture->isAtlasTexture()) {
        // Sampled like ColorOverlay samples it: from a texture of its own, not the atlas.
        QSGTexture *own = texture->removedFromAtlas();
        // The separate texture has filter settings of its own, so the source's are carried over.
        // It also fills the whole 0 to 1 range that the geometry below uses.
        own->setFiltering(texture->filtering());
        own->setMipmapFiltering(texture->mipmapFiltering());
        texture = own;
    }
    // Returning null does not free the old node, so it is deleted here. Clearing m_drawnRect makes
    // the next node, which starts with unset vertices, get its geometry.
    if (!texture || width() <= 0 || height() <= 0) {
        delete oldNode;
        m_drawnRect = QRectF();
        return nullptr;
    }

    auto *node = static_cast<QSGGeometryNode *>(oldNode);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new TintMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // Moving vertices only on a change of size spares the renderer an upload; a new node relies on
    // m_drawnRect having been cleared before.
    if (m_drawnRect != boundingRect()) {
        m_drawnRect = boundingRect();
        QSGGeometry::updateTexturedRectGeometry(node->geometry(), m_drawnRect, QRectF(0, 0, 1, 1));
        node->markDirty(QSGNode::DirtyGeometry);
    }
    auto *material = static_cast<TintMaterial *>(node->material());
    // The node is marked only on a real change, because the renderer does not notice changed
    // fields by itself.
    if (material->texture != texture || material->color != m_color
        || material->sourceBeneath != m_sourceBeneath) {
        material->texture = texture;
        material->color = m_color;
        material->sourceBeneath = m_sourceBeneath;
        node->markDirty(QSGNode::DirtyMaterial);
    }
    return node;
}

// The tint made on the CPU, for an Image of a file or a resource; any other
// source is drawn as it is.
QSGNode *ColorTint::updateImageNode(QSGNode *oldNode)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Device pixels, rounded up: a width of 21 at a ratio of 1.5 is 31.5 and gives 32.
    const QSize size(qCeil(width() * ratio), qCeil(height() * ratio));
    // Empty when there is no source, when it has no such property, or when the URL is neither
    // local nor a resource; the provider's untinted texture is then used.
    const QString path = m_source
        ? QQmlFile::urlToLocalFileOrQrc(m_source->property("source").toUrl())
        : QString();
    QImage image;
    if (!path.isEmpty() && !size.isEmpty())
        image = tintedImage(path, m_color, m_sourceBeneath, size);
    QSGTexture *untinted = m_provider ? m_provider->texture() : nullptr;
    if (size.isEmpty() || (image.isNull() && !untinted)) {
        delete oldNode;
        m_drawnKey.clear();
        return nullptr;
    }

    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
    }
    // Starts from the texture in use, so an unchanged key uploads nothing. A new one is made when
    // the key differs, the node has none, or it shows the provider's untinted texture.
    QSGTexture *texture = node->texture();
    if (image.isNull()) {
        m_drawnKey.clear();
        texture = untinted;
    } else if (const QString key = tintKey(path, m_color, m_sourceBeneath, size);
               key != m_drawnKey || !texture || texture == untinted) {
        m_drawnKey = key;
        texture = window()->createTextureFromImage(image);
    }
    if (texture != node->texture()) {
        // The node owns only the tinted textures it was given.
        QSGTexture *old = node->ownsTexture() ? node->texture() : nullptr;
        // Ownership is off during the swap and then set for the new texture. The old one is
        // deleted last, once the node no longer refers to it; the untinted one belongs to its
        // provider and must not be deleted here.
        node->setOwnsTexture(false);
        node->setTexture(texture);
        node->setOwnsTexture(texture != untinted);
        delete old;
    }
    node->setSourceRect(QRectF(QPointF(), node->texture()->textureSize()));
    node->setRect(boundingRect());
    return node;
}

void ColorTint::releaseResources()
{
    // The nodes go away with the scene graph. A remembered rectangle equal to the current one
    // would leave the next node without vertices, so what was drawn is forgotten too.
    m_provider.clear();
    m_drawnRect = QRectF();
    m_drawnKey.clear();
}
