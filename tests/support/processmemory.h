// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QFile>

// What a process holds, from /proc: resident memory and open descriptors.
namespace ProcessMemory {

// A field of /proc/<pid>/status given in kB ("VmRSS"), or -1.
inline qint64 statusKiB(const QByteArray &field, qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid)
                     : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resident set size in KiB, or -1.
inline qint64 residentKiB(qint64 pid = 0)
{
    return statusKiB("VmRSS", pid);
}

// The largest resident set size so far, in KiB, or -1.
inline qint64 peakResidentKiB(qint64 pid = 0)
{
    return statusKiB("VmHWM", pid);
}

inline int openDescriptors(qint64 pid = 0)
{
    return int(QDir(pid ? QStringLiteral("/proc/%1/fd").arg(pid) : QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace ProcessMemory
