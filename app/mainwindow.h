// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;
class QQmlApplicationEngine;
class QQmlEngine;

// The engine as the program runs it. main() calls it through loadMainWindow();
// a test that builds its own scene calls it first.
void configureEngine(QQmlEngine &engine);

// Configures the engine, publishes singleApp (the single-instance application,
// or a stand-in with its messageReceived signal) and loads qrc:///qml/main.qml.
// Returns the window, the engine's first root object; null when it did not load.
QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp);
