// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindow.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

void setOpenGlDefaults()
{
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "2");
    if (!qEnvironmentVariableIsSet("QML_USE_GLYPHCACHE_WORKAROUND"))
        qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
}

namespace {

// A GPU's kernel driver: without one, Mesa can only draw on the CPU.
bool hasGpuDevice()
{
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({ QStringLiteral("card*"), QStringLiteral("renderD*") }, QDir::System)
                .isEmpty()
        || !QDir(QStringLiteral("/dev"))
                .entryList({ QStringLiteral("nvidia[0-9]*") }, QDir::System)
                .isEmpty();
}

// Whether the OpenGL implementation Qt would use rasterises on the CPU. Asking
// OpenGL loads its driver, which costs a software one tens of MiB; without a
// GPU the answer is known without asking.
bool openGlIsSoftware()
{
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    if (!forced.isEmpty() && forced != "0" && forced != "false")
        return true;
    if (!hasGpuDevice())
        return true;
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return true;
    const QByteArray renderer
        = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    context.doneCurrent();
    for (const char *software : { "llvmpipe", "softpipe", "swrast", "Software Rasterizer" }) {
        if (renderer.contains(software))
            return true;
    }
    return false;
}

} // namespace

void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        || qEnvironmentVariableIsSet("QMLSCENE_DEVICE") || !openGlIsSoftware())
        return;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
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
    return roots.isEmpty() ? nullptr : roots.constFirst();
}
