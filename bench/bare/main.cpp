// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kiv-bench-bare: the reference kiv-gps is measured against from outside. As
// little as a Qt Quick window with text needs: QGuiApplication, one 500 x 500
// Window with one Label, on the renderer kiv-gps would pick.
//
//   kiv-bench-bare [--renderer opengl] [--size WIDTHxHEIGHT] [--mode full]
//
// Timed by the frame probe (bench/probe/); it runs until it is ended.

#include "renderer.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    bool openGl = false;
    bool full = false;
    int width = 500;
    int height = 500;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--renderer") == 0)
            openGl = strcmp(argv[i + 1], "opengl") == 0;
        else if (strcmp(argv[i], "--size") == 0)
            sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (strcmp(argv[i], "--mode") == 0)
            full = strcmp(argv[i + 1], "full") == 0;
    }
    // kiv-gps's own settings before its application object.
    if (!openGl)
        setOpenGlDefaults();
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QGuiApplication app(argc, argv);
    if (!openGl)
        chooseSceneGraphBackend();
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("bareWidth"), width);
    engine.rootContext()->setContextProperty(QStringLiteral("bareHeight"), height);
    engine.load(QUrl(QStringLiteral("qrc:///bare/Bare.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (full)
        qobject_cast<QWindow *>(engine.rootObjects().constFirst())->showFullScreen();
    return app.exec();
}
