// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

// Texts from outside (gpsd's words, paths, a file's name) are cut to this
// many characters: a peer must not fill a terminal or a journal.
constexpr int MaxOutsideTextLength = 200;

// "program: message" as one line: format with %1 to %9 replaced by the texts
// from outside, each cut to MaxOutsideTextLength characters. Control
// characters anywhere in the line are shown escaped (\x1b, \u202e), so that
// no text can move the cursor, retitle the terminal or start a new line.
QString programMessageLine(const QString &format, const QStringList &outside = {});

// Writes programMessageLine() and a newline to standard error.
void printProgramMessage(const QString &format, const QStringList &outside = {});
