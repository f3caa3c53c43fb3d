// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QSettings;

// The two restart times the user may tune in the settings file, in
// milliseconds, as the satellite model uses them.
struct RestartSettings
{
    static constexpr int DefaultIdleRestart = 300000;
    static constexpr int DefaultRestartAfterSleep = 10000;

    // Zero or less: no restart after idle time.
    int idleRestart = DefaultIdleRestart;
    // Never negative.
    int restartAfterSleep = DefaultRestartAfterSleep;

    // Reads both values and adds a missing one with its default, but only to
    // a file that parsed cleanly: the caller's settings object writes it back.
    static RestartSettings read(QSettings &settings);

    // Whether QSettings can write the file back without losing a line of it.
    // Its parser drops lines it does not understand, and comments, without
    // always saying so in status().
    static bool isRewritable(const QSettings &settings);
};
