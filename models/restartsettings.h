// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

class QSettings;

// The two restart times the user may tune in the settings file, in
// milliseconds, as the satellite model uses them.
struct RestartSettings
{
    static constexpr int DefaultIdleRestart = 300000;
    static constexpr int DefaultRestartAfterSleep = 10000;
    // Shorter idle times read as this: a pause in ordinary use is not an
    // absence, and a restart leaves a gap of seconds in the data.
    static constexpr int MinimumIdleRestart = 10000;
    // A settings file larger than this is not read: a real one is some tens of
    // bytes, and Qt parses the whole file into memory before the window shows.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    // Zero or less: no restart after idle time; else at least MinimumIdleRestart.
    int idleRestart = DefaultIdleRestart;
    // Never negative.
    int restartAfterSleep = DefaultRestartAfterSleep;

    // Reads both values and adds a missing one with its default, but only to
    // a file that parsed cleanly: the caller's settings object writes it back.
    static RestartSettings read(QSettings &settings);

    // read() on the application's default settings, unless one of its files
    // is one not to read (see whyNotToRead()): then the defaults, no file is
    // read or written, and one line on standard error names the file.
    static RestartSettings load();

    // The files that a default QSettings reads, the user's own first.
    static QStringList defaultFiles();
    // Why Qt must not read this file, or empty when it may: a file that is
    // too large or not a file at all (a FIFO would block the start, a device
    // never end), or one that may hold a value encoded as a type.
    static QString whyNotToRead(const QString &path);
    // Whether Qt may decode a value of this INI text as a type ("@Variant(…)",
    // "@Rect(…)"). It does so for every value of a group as soon as one key
    // of it is asked for, and a stream it cannot load may abort the program
    // (a list of 2^31 entries).
    static bool mayHoldTypedValue(const QByteArray &content);

    // Whether QSettings can write the file back without losing a line of it.
    // Its parser drops lines it does not understand, and comments, without
    // always saying so in status().
    static bool isRewritable(const QSettings &settings);
};
