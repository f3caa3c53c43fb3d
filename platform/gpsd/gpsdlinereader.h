// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>

// Splits a byte stream into lines. A line longer than the limit is dropped
// whole, so a peer that never sends a newline cannot make us buffer forever.
class GpsdLineReader
{
public:
    static constexpr int DefaultMaxLineLength = 64 * 1024;

    explicit GpsdLineReader(int maxLineLength = DefaultMaxLineLength);

    // The complete lines in data, without their line ends; empty lines are left out.
    QList<QByteArray> feed(const QByteArray &data);
    void clear();

private:
    int m_maxLineLength;
    QByteArray m_partial;
    bool m_discarding = false; // inside an overlong line, until its newline
};
