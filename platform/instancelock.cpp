// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "instancelock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every start that takes or clears the lock holds the folder's flock() while
// it does, so that none removes what another has just made. Someone else may
// hold it for longer: past this, go on without it.
constexpr int FolderGuardWait = 500;
// Attempts when the path keeps changing under us.
constexpr int MaxAttempts = 8;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class FolderGuard
{
public:
    explicit FolderGuard(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(FolderGuardWait);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || deadline.hasExpired()) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(5);
        }
    }
    ~FolderGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

// The only kind of entry a lock may be: writing to anything else could reach
// a file elsewhere through a link.
bool isOwnLockFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

QString kindOf(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return InstanceLock::tr("a folder");
    if (S_ISLNK(st.st_mode))
        return InstanceLock::tr("a symbolic link");
    if (S_ISFIFO(st.st_mode))
        return InstanceLock::tr("a FIFO");
    if (S_ISSOCK(st.st_mode))
        return InstanceLock::tr("a socket");
    if (!S_ISREG(st.st_mode))
        return InstanceLock::tr("a device");
    if (st.st_uid != ::geteuid())
        return InstanceLock::tr("a file of another user");
    return InstanceLock::tr("a file with other names too");
}

} // namespace

InstanceLock::InstanceLock(const QString &path)
    : m_path(path)
    , m_native(QFile::encodeName(path))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Acquired;
    m_error.clear();
    m_replaced.clear();
    const FolderGuard guard(QFileInfo(m_path).path());
    Result result = Unusable;
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        if (tryOnce(&result))
            return result;
    }
    m_error = tr("the lock %1 kept changing").arg(m_path);
    return Unusable;
}

bool InstanceLock::tryOnce(Result *result)
{
    *result = Unusable;
    struct stat entry;
    if (::lstat(m_native.constData(), &entry) == 0) {
        if (!isOwnLockFile(entry)) {
            // Removing a link never touches what it points to.
            const int removed = S_ISDIR(entry.st_mode) ? ::rmdir(m_native.constData())
                                                       : ::unlink(m_native.constData());
            const int error = errno;
            if (removed != 0 && error != ENOENT) {
                m_error = tr("the lock %1 is %2 that cannot be removed (%3)")
                              .arg(m_path, kindOf(entry), systemError(error));
                return true;
            }
            m_replaced = kindOf(entry);
            return false;
        }
        // A stray chmod must not keep its owner out of the lock for good.
        if (::access(m_native.constData(), R_OK | W_OK) != 0)
            ::chmod(m_native.constData(), (entry.st_mode & 07777) | S_IRUSR | S_IWUSR);
    } else if (const int error = errno; error != ENOENT) {
        m_error = tr("cannot look at the lock %1 (%2)").arg(m_path, systemError(error));
        return true;
    }

    // O_NONBLOCK: a FIFO put there since the look above must not block the open.
    const int fd = ::open(m_native.constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
        case ELOOP: // something else took the path since the look above
        case EISDIR:
        case ENXIO:
        case ENOENT:
            return false;
        default:
            m_error = tr("cannot make the lock %1 (%2)").arg(m_path, systemError(error));
            return true;
        }
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !isOwnLockFile(opened)) {
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            *result = HeldByOther;
        } else {
            m_error = tr("cannot lock %1 (%2)").arg(m_path, systemError(error));
        }
        return true;
    }
    // The holder before us may have removed the file between our open and our flock.
    struct stat now;
    if (::lstat(m_native.constData(), &now) != 0 || now.st_dev != opened.st_dev
        || now.st_ino != opened.st_ino) {
        ::close(fd);
        return false;
    }
    // For people looking at it: nothing reads it back.
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n'
        + QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) + '\n';
    const bool written = ::ftruncate(fd, 0) == 0
        && ::pwrite(fd, content.constData(), size_t(content.size()), 0) == content.size();
    Q_UNUSED(written)
    m_fd = fd;
    m_device = opened.st_dev;
    m_inode = opened.st_ino;
    *result = Acquired;
    return true;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    // Nobody else takes the path while we hold it: unlink before letting go,
    // and only if the path is still our file.
    struct stat entry;
    if (::lstat(m_native.constData(), &entry) == 0 && entry.st_dev == m_device
        && entry.st_ino == m_inode)
        ::unlink(m_native.constData());
    ::close(m_fd);
    m_fd = -1;
}
