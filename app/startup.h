// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QObject;
class QQmlApplicationEngine;
class QQmlEngine;

// kiv-gps's start-up, one function a step, in the order main() takes them.
// The benchmark, the screenshots tool and the page tests take the same steps
// where they share them, so that what they measure and show is what users get.

// Before the application object exists: Mesa's OpenGL defaults, no high-DPI
// scaling (the pages scale themselves) and the platform plug-in: Qt 5 tries
// only xcb unless told otherwise, so a session that offers nothing but
// WAYLAND_DISPLAY gets Qt's Wayland plug-in. An explicit QT_QPA_PLATFORM
// wins. False when there is no display to open (neither DISPLAY nor
// WAYLAND_DISPLAY for xcb or Wayland): a QApplication would abort.
bool prepareProcess();

// The one line that says why there is no window when prepareProcess() was false.
QString noDisplayMessage();

// Once the application object exists: the desktop-integration entry, which
// gives the application its name and version.
void initDesktopIntegration();

// For the instance that shows the window, after the command line is parsed
// (so that --help pays for none of it): the window icon, the renderer (with,
// on Wayland under the software renderer, buffers that load no OpenGL driver)
// and the QML types.
void setIconRendererAndTypes();

// The engine as the program runs it. loadMainWindow() calls it; a test that
// builds its own scene calls it first.
void configureEngine(QQmlEngine &engine);

// Configures the engine, publishes singleApp (the single-instance application,
// or a stand-in with its messageReceived signal) and loads qrc:///qml/main.qml.
// Returns the window, the engine's first root object; null when it did not load.
QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp);
