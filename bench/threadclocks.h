// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QJsonObject>
#include <QtGlobal>

// CPU time of this process, all threads, and the part of its main thread, the
// scene graph's render thread and Mesa's rasteriser threads (llvmpipe-N). With
// a software renderer most of what a frame costs is outside the main thread.
struct ThreadClocks
{
    qint64 process = 0; // every thread, ended ones too
    qint64 main = 0;
    qint64 render = 0;
    qint64 rasterisers = 0;

    // Call on the main thread. The main thread's clock is read last, so the
    // reading itself is not counted in the next interval.
    static ThreadClocks start();
    // The same, reading the main thread's clock first.
    static ThreadClocks stop();

    ThreadClocks operator-(const ThreadClocks &other) const;
    // In ns: process, main, render, rasterisers and the rest ("other").
    QJsonObject toJson() const;
};
