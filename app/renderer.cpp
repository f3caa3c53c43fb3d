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
// paravirtual display adapters, server management chips, USB displays. By
// module name, and by the bus driver's where one built into the kernel has
// no module link (the firmware framebuffers bind as "simple-framebuffer",
// "of-display", "efi-framebuffer", "vesa-framebuffer"); '-' read as '_'.
bool isDisplayOnly(const QString &driver)
{
    static const QStringList drivers {
        QStringLiteral("simpledrm"),    QStringLiteral("simple_framebuffer"),
        QStringLiteral("ofdrm"),        QStringLiteral("of_display"),
        QStringLiteral("efidrm"),       QStringLiteral("efi_framebuffer"),
        QStringLiteral("vesadrm"),      QStringLiteral("vesa_framebuffer"),
        QStringLiteral("bochs"),        QStringLiteral("bochs_drm"),
        QStringLiteral("cirrus"),       QStringLiteral("cirrus_qemu"),
        QStringLiteral("qxl"),          QStringLiteral("vkms"),
        QStringLiteral("vgem"),         QStringLiteral("udl"),
        QStringLiteral("gud"),          QStringLiteral("hyperv_drm"),
        QStringLiteral("mgag200"),      QStringLiteral("ast"),
        QStringLiteral("vboxvideo"),    QStringLiteral("xlnx"),
        QStringLiteral("zynqmp_dpsub"),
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

// The name of the kernel driver behind a device: the module that holds the
// bus driver it is bound to (the bus driver's own name is not the DRM
// driver's: simpledrm binds as "simple-framebuffer"), else, for a driver
// built into the kernel, the bus driver's. Empty when sysfs knows no driver.
// Read from sysfs only: opening the node could wake a sleeping GPU or make
// this process the DRM master for a moment.
QString kernelDriver(const QString &device)
{
    const QString driver = QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath();
    if (driver.isEmpty())
        return {};
    // The faux bus has one driver for all its devices, each named after its own.
    if (driver.endsWith(QLatin1String("/bus/faux/drivers/faux_driver")))
        return QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    const QString module = QFileInfo(driver + QStringLiteral("/module")).canonicalFilePath();
    return QFileInfo(module.isEmpty() ? driver : module)
        .fileName()
        .replace(QLatin1Char('-'), QLatin1Char('_'));
}

// Whether the driver behind a DRM node may draw in 3D on a GPU.
bool hasGpuDriver(const QString &node, const QString &sysRoot)
{
    const QString device
        = sysRoot + QStringLiteral("/class/drm/") + node + QStringLiteral("/device");
    const QString driver = kernelDriver(device);
    if (driver.isEmpty())
        return true; // no sysfs (a container): take it for a GPU, as Qt would
    if (driver == QLatin1String("virtio_gpu"))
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
        if (hasGpuDriver(node, sysRoot))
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
