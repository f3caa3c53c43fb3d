// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;
class QQmlApplicationEngine;
class QQmlEngine;

// Before the application object exists: Mesa's software rasteriser starts a
// thread per core and wakes them all for every frame. Two draw a window of
// this size within a 60 Hz frame for up to about 40 satellites, for less CPU
// than more; one would not. Only llvmpipe reads it; the user's own setting wins.
void limitSoftwareRasteriserThreads();

// The engine as the program runs it. main() calls it through loadMainWindow();
// a test that builds its own scene calls it first.
void configureEngine(QQmlEngine &engine);

// Configures the engine, publishes singleApp (the single-instance application,
// or a stand-in with its messageReceived signal) and loads qrc:///qml/main.qml.
// Returns the window, the engine's first root object; null when it did not load.
QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp);
