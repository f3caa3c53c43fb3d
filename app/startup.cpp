// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup.h"

#include "kivintegration.h"
#include "kivversion.h"
#include "qmltypes.h"
#include "renderer.h"
#include "tintedimageprovider.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>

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
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kiv-gps")));
    chooseSceneGraphBackend();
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
    return roots.isEmpty() ? nullptr : roots.constFirst();
}
