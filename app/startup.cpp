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

#include <fontconfig/fontconfig.h>

#include <future>
#include <thread>

namespace {

// Done once fontconfig has read its configuration and font lists.
std::future<void> &fontconfigReady()
{
    static std::future<void> ready;
    return ready;
}

// Qt asks fontconfig for its first font halfway through creating the pages, and
// fontconfig then reads its configuration and caches (a tenth of the main
// thread's start-up). A thread of its own does that from the start of the process
// instead. Detached: a start that ends early (a second instance, --help) leaves
// without waiting for it.
void warmUpFontconfig()
{
    std::promise<void> done;
    fontconfigReady() = done.get_future();
    std::thread([done = std::move(done)]() mutable {
        FcInit();
        done.set_value();
    }).detach();
}

} // namespace

void prepareProcess()
{
    setOpenGlDefaults();
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    warmUpFontconfig();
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
}

QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp)
{
    configureEngine(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("singleApp"), singleApp);
    // What is left of fontconfig's set-up: the pages' texts need it.
    if (fontconfigReady().valid())
        fontconfigReady().wait();
    engine.load(QUrl(QStringLiteral("qrc:///qml/main.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : roots.constFirst();
}
