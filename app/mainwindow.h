// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;
class QQmlApplicationEngine;
class QQmlEngine;

// Before the application object exists, for OpenGL drawn by Mesa. Its
// software rasteriser starts a thread per core and wakes them all for every
// frame: two draw a window of this size within a 60 Hz frame for up to about
// 40 satellites, for less CPU than more; one would not. And a distance-field
// glyph cache that outgrows its texture is copied by a shader Qt compiles then,
// which loads Mesa's GLSL compiler for good (8 to 12 MiB here); Qt's workaround
// keeps each cache's pixels on the CPU instead: the same texture, no compile.
// The user's own settings win.
void setOpenGlDefaults();

// Between the application object and the first window: when OpenGL would
// draw on the CPU anyway (Mesa's llvmpipe, softpipe or swrast, or no OpenGL at
// all), Qt Quick's software renderer draws the window instead. It repaints only
// what changed and needs no shader compiler, so it starts faster, idles lower
// and holds far less memory for the same picture. It draws on a thread of its
// own, as OpenGL does. QT_QUICK_BACKEND or QSG_RENDER_LOOP set by the user win.
void chooseSceneGraphBackend();

// The engine as the program runs it. main() calls it through loadMainWindow();
// a test that builds its own scene calls it first.
void configureEngine(QQmlEngine &engine);

// Configures the engine, publishes singleApp (the single-instance application,
// or a stand-in with its messageReceived signal) and loads qrc:///qml/main.qml.
// Returns the window, the engine's first root object; null when it did not load.
QObject *loadMainWindow(QQmlApplicationEngine &engine, QObject *singleApp);
