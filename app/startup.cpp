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

#include <fontconfig/fontconfig.h>

#include <future>
#include <memory>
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

// The icon theme's lookup (its index read, every folder searched) costs as much
// as a tenth of the start-up: it waits until the first frame is shown, or a
// moment, should the window start unseen.
void setWindowIconAfterFirstFrame(QQuickWindow *window)
{
    constexpr int LatestMs = 1000;
    auto pending = std::make_shared<QMetaObject::Connection>();
    const auto setIcon = [pending] {
        if (!*pending)
            return;
        QObject::disconnect(*pending);
        *pending = {};
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kiv-gps")));
    };
    // Queued: under the threaded render loop the frame is swapped on its thread.
    *pending = QObject::connect(window, &QQuickWindow::frameSwapped, qApp, setIcon,
                                Qt::QueuedConnection);
    QTimer::singleShot(LatestMs, qApp, setIcon);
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
    if (roots.isEmpty())
        return nullptr;
    if (auto *window = qobject_cast<QQuickWindow *>(roots.constFirst()))
        setWindowIconAfterFirstFrame(window);
    return roots.constFirst();
}
