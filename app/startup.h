// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;
class QQmlApplicationEngine;
class QQmlEngine;

// kiv-gps's start-up, one function a step, in the order main() takes them.
// The benchmark, the screenshots tool and the page tests take the same steps
// where they share them, so that what they measure and show is what users get.

// Before the application object exists: Mesa's OpenGL defaults and no
// high-DPI scaling (the pages scale themselves).
void prepareProcess();

// Once the application object exists: its name and version.
void nameApplication();

// For the instance that shows the window, after the command line is parsed
// (so that --help pays for none of it): the window icon, the renderer and the
// QML types.
void prepareWindow();

// The engine as the program runs it. loadMainWindow() calls it; a test that
// builds its own scene calls it first.
void configureEngine(QQmlEngine &engine);

// Configures the engine, publishes singleApp (the single-instance application,
// or a stand-in with its messageReceived signal) and loads qrc:///qml/main.qml.
// Returns the window, the engine's first root object; null when it did not load.
QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp);
