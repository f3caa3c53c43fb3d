// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup.h"

#include "kivintegration.h"
#include "kivversion.h"
#include "qmltypes.h"
#include "renderer.h"
#include "tintedimageprovider.h"
#include "windowactivation.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace {

const QString IconName = QStringLiteral("kiv-gps");

// The pictures the package installs into the icon theme, bundled at the sizes window
// managers show: looking the icon up in the theme reads the theme's whole index first.
QIcon bundledIcon()
{
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addFile(QStringLiteral(":/icons/%1x%1/kiv-gps.png").arg(size), QSize(size, size));
    return icon;
}

// The window ends with the theme's icon (none if the theme has none), looked up once the
// first frame is out.
void useThemeIconAfterFirstFrame(QQuickWindow *window)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [connection] {
        QObject::disconnect(*connection);
        QTimer::singleShot(0, qApp,
                           [] { QApplication::setWindowIcon(QIcon::fromTheme(IconName)); });
    });
}

// The plug-in of platform/waylandshm, and the key Qt knows it by.
constexpr char ShmIntegrationFile[] = "wayland-graphics-integration-client/libkivgps_waylandshm.so";
constexpr char ShmIntegrationKey[] = "kiv-shm";

// Qt's Wayland plug-in gives a window decorations only where its client
// buffer integration says it can draw them, and its default, wayland-egl,
// initialises EGL for that, which maps Mesa's driver and LLVM (about 50 MiB)
// even for the shared-memory buffers of the software renderer. Ours says yes
// and draws nothing. Qt loads the integration with the first window.
void useShmBuffersOnWayland()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")
        || QQuickWindow::sceneGraphBackend() != QLatin1String("software")
        || qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        return;
    const QStringList paths = QCoreApplication::libraryPaths();
    for (const QString &path : paths) {
        if (QFileInfo::exists(path + QLatin1Char('/') + QLatin1String(ShmIntegrationFile))) {
            qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", ShmIntegrationKey);
            return;
        }
    }
}

} // namespace

bool prepareProcess()
{
    setOpenGlDefaults();
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    WindowActivation::keepStartupId();

    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = !qgetenv("DISPLAY").isEmpty();
    const bool wayland = !qgetenv("WAYLAND_DISPLAY").isEmpty();
    if (platform.isEmpty()) {
        if (!x11 && wayland)
            qputenv("QT_QPA_PLATFORM", "wayland");
        return x11 || wayland;
    }
    // xcb finds its server through DISPLAY alone; the other plug-ins we leave to Qt.
    return x11 || !platform.startsWith("xcb");
}

QString noDisplayMessage()
{
    return QCoreApplication::translate("main",
                                       "no display to show the window on: neither DISPLAY nor "
                                       "WAYLAND_DISPLAY is set.");
}

void initDesktopIntegration()
{
    kivInit(KIV_VERSION_STRING, "GPS");
}

void setIconRendererAndTypes()
{
    QApplication::setWindowIcon(bundledIcon());
    chooseSceneGraphBackend();
    useShmBuffersOnWayland();
    registerSatelliteTypes();
}

void configureEngine(QQmlEngine &engine)
{
    // The engine's default file selector looks up "+selector" variants of every URL,
    // image sources included; the bundle has none.
    engine.setUrlInterceptor(nullptr);
    // The radar's icons in the systems' colours.
    if (!engine.imageProvider(TintedImageProvider::id()))
        engine.addImageProvider(TintedImageProvider::id(), new TintedImageProvider);
}

QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp)
{
    configureEngine(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("singleApp"), singleApp);
    engine.load(QUrl(QStringLiteral("qrc:///qml/main.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    if (roots.isEmpty())
        return nullptr;
    if (auto *window = qobject_cast<QQuickWindow *>(roots.constFirst()))
        useThemeIconAfterFirstFrame(window);
    return roots.constFirst();
}
