// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "renderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>

void setOpenGlDefaults()
{
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "2");
    if (!qEnvironmentVariableIsSet("QML_USE_GLYPHCACHE_WORKAROUND"))
        qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
}

namespace {

// Kernel drivers that only scan out a framebuffer: Mesa has no 3D driver for
// them and would draw with llvmpipe. Firmware framebuffers, emulated and
// paravirtual display adapters, server management chips, USB displays.
bool isDisplayOnly(const QString &driver)
{
    static const QStringList drivers {
        QStringLiteral("simpledrm"), QStringLiteral("ofdrm"),  QStringLiteral("bochs-drm"),
        QStringLiteral("bochs"),     QStringLiteral("cirrus"), QStringLiteral("cirrus-qemu"),
        QStringLiteral("qxl"),       QStringLiteral("vkms"),   QStringLiteral("vgem"),
        QStringLiteral("udl"),       QStringLiteral("gud"),    QStringLiteral("hyperv_drm"),
        QStringLiteral("mgag200"),   QStringLiteral("ast"),    QStringLiteral("vboxvideo"),
        QStringLiteral("xlnx"),
    };
    return drivers.contains(driver);
}

// virtio-gpu draws in 3D only with the host's virgl, feature bit 0 of the
// virtio device (sysfs lists the bits as '0'/'1' characters, bit 0 first).
bool virtioHas3d(const QString &device)
{
    QFile features(device + QStringLiteral("/features"));
    if (!features.open(QIODevice::ReadOnly))
        return true;
    return features.read(1) != "0";
}

bool mayDraw(const QString &node, const QString &sysRoot)
{
    const QString device
        = sysRoot + QStringLiteral("/class/drm/") + node + QStringLiteral("/device");
    const QString target = QFile::symLinkTarget(device + QStringLiteral("/driver"));
    if (target.isEmpty())
        return true; // no sysfs (a container): take it for a GPU, as Qt would
    const QString driver = QFileInfo(target).fileName();
    if (driver == QLatin1String("virtio_gpu") || driver == QLatin1String("virtio-gpu"))
        return virtioHas3d(device);
    return !isDisplayOnly(driver);
}

} // namespace

GraphicsDevices graphicsDevices(const QString &devRoot, const QString &sysRoot)
{
    const auto nodes = QDir::System | QDir::Files;
    if (!QDir(devRoot).entryList({ QStringLiteral("nvidia[0-9]*") }, nodes).isEmpty())
        return GraphicsDevices::Gpu;
    static const QRegularExpression drmNode(QStringLiteral("^(card|renderD)[0-9]+$"));
    const QStringList drm = QDir(devRoot + QStringLiteral("/dri")).entryList(nodes).filter(drmNode);
    if (drm.isEmpty())
        return GraphicsDevices::None;
    for (const QString &node : drm) {
        if (mayDraw(node, sysRoot))
            return GraphicsDevices::Gpu;
    }
    return GraphicsDevices::DisplayOnly;
}

void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        || qEnvironmentVariableIsSet("QMLSCENE_DEVICE"))
        return;
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    const bool softwareGl = !forced.isEmpty() && forced != "0" && forced != "false";
    if (!softwareGl && graphicsDevices() == GraphicsDevices::Gpu)
        return;
    // Without QSG_RENDER_LOOP=threaded, the software renderer draws on the GUI thread.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}
