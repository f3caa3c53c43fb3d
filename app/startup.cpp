// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup.h"

#include "kivintegration.h"
#include "kivversion.h"
#include "qmltypes.h"
#include "renderer.h"

#include <QApplication>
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

} // namespace

void prepareProcess()
{
    setOpenGlDefaults();
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
}

void nameApplication()
{
    kivInit(KIV_VERSION_STRING, "GPS");
}

void prepareWindow()
{
    QApplication::setWindowIcon(bundledIcon());
    chooseSceneGraphBackend();
    registerSatelliteTypes();
}

void configureEngine(QQmlEngine &engine)
{
    // The engine's default file selector looks up "+selector" variants of every URL,
    // image sources included; the bundle has none.
    engine.setUrlInterceptor(nullptr);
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
