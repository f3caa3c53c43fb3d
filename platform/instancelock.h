// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

// The lock that makes one instance the running one: a regular file of the
// user's own in a private folder, held with flock() for as long as the
// instance runs. The kernel lets go of it however the process ends, so what
// the file holds never matters and a file that nobody holds is taken over at
// once. Anything else at the path (a folder, a symbolic link, a FIFO, a
// socket, a file of another user or one with other names too) is never opened
// through: it is removed and a lock file made in its place.
class InstanceLock
{
    Q_DECLARE_TR_FUNCTIONS(InstanceLock)

public:
    enum Result {
        Acquired,
        HeldByOther, // a live process holds the lock
        Unusable, // see errorString()
    };

    explicit InstanceLock(const QString &path);
    ~InstanceLock();

    Result acquire();
    // Removes the lock file, if it is still ours, and lets go of it.
    void release();

    QString path() const { return m_path; }
    // Why acquire() gave Unusable.
    QString errorString() const { return m_error; }
    // What acquire() removed from the path to make the lock ("a folder"),
    // or empty.
    QString replaced() const { return m_replaced; }

private:
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // One attempt; false when the path changed under it and another is due.
    bool tryOnce(Result *result);

    QString m_path;
    QByteArray m_native;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_error;
    QString m_replaced;
};
