// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Before the application object exists, for OpenGL drawn by Mesa. Its
// software rasteriser starts a thread per core and wakes them all for every
// frame: two draw a window of this size within a 60 Hz frame for up to about
// 40 satellites, for less CPU than more; one would not. And a distance-field
// glyph cache that outgrows its texture is copied by a shader Qt compiles then,
// which loads Mesa's GLSL compiler for good (8 to 12 MiB here); Qt's workaround
// keeps each cache's pixels on the CPU instead: the same texture, no compile.
// The user's own settings win.
void setOpenGlDefaults();

// What the kernel offers to draw with, read from the device nodes and sysfs
// without loading any OpenGL driver.
enum class GraphicsDevices {
    None, // no DRM or NVIDIA device node
    DisplayOnly, // only kernel drivers that scan out and cannot draw in 3D
    Gpu, // at least one that may draw (or one we do not know)
};

// The roots are parameters so that a test can hand in a tree of its own.
GraphicsDevices graphicsDevices(const QString &devRoot = QStringLiteral("/dev"),
                                const QString &sysRoot = QStringLiteral("/sys"));

// After the command line is parsed and before the first window: where OpenGL
// could only draw on the CPU (no GPU, only display-only drivers, or
// LIBGL_ALWAYS_SOFTWARE), Qt Quick's software renderer draws the window
// instead. It repaints only what changed, loads no OpenGL driver and needs no
// shader compiler, so it starts faster, idles lower and holds far less memory
// for the same picture. It draws on the GUI thread: Qt 5.15's threaded
// software loop loses exposes (its backing store is dropped when the window is
// hidden and only changed parts are redrawn) and can hang when the window is
// destroyed. QT_QUICK_BACKEND (or QMLSCENE_DEVICE) and QSG_RENDER_LOOP set by
// the user win.
void chooseSceneGraphBackend();
