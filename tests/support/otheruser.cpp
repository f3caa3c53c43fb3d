// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "otheruser.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether every folder from the root down to path lets other users pass.
bool enterableByAll(const QString &path)
{
    QDir dir(path);
    // Climbs from path itself to the root: /tmp/a/b is checked as /tmp/a/b, /tmp/a, /tmp and then
    // /. Passing through a folder needs only the execute bit for others, so read permission is not
    // asked for. A missing path, or one that is no folder, gives false.
    for (;;) {
        struct stat st;
        if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &st) != 0
            || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (dir.isRoot())
            return true;
        if (!dir.cdUp())
            return false;
    }
}

// Stops at the first failure and leaves what it has copied so far in place. QFile::copy does not
// overwrite, so a file already at its target counts as a failure, while mkpath accepts an existing
// folder.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keeps the layout below from: with from /b/plugins and to /t/plugins, /b/plugins/x/y.so
        // goes to /t/plugins/x/y.so. QFile::copy makes no parent folders; the branch for folders
        // creates them.
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        const bool copied
            = it.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target);
        if (!copied)
            return false;
    }
    return true;
}

} // namespace

OtherUser::OtherUser()
{
    if (const passwd *user = ::getpwnam("nobody")) {
        // The ids start as 0, which is root, so only this flag tells that the user was found.
        m_exists = true;
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
    }
}

QString OtherUser::whyUnavailable() const
{
    // Switching to another user's ids takes root's privileges, and so does giving files away in
    // chownTree().
    if (::geteuid() != 0)
        return QStringLiteral("not root: cannot run programs as another user");
    if (!m_exists)
        return QStringLiteral("this machine has no user nobody");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    if (openFolder().isEmpty())
        return QStringLiteral("no temporary folder here that every user can enter");
    return {};
}

QString OtherUser::openFolder()
{
    // The harness's work folder first: the harness removes it even after a crash.
    const QStringList candidates { qEnvironmentVariable("KIV_TEST_WORK"), QDir::tempPath(),
                                   QStringLiteral("/tmp") };
    for (const QString &folder : candidates) {
        // An unset variable yields an empty string, which QDir would take for the current folder.
        if (!folder.isEmpty() && enterableByAll(folder))
            return folder;
    }
    return {};
}

QString OtherUser::publish(const QString &program, const QStringList &besides)
{
    m_error.clear();
    // The folder is made by the first call and shared by later ones, so copies with the same file
    // name would meet in it.
    if (!m_copies) {
        m_copies = std::make_unique<QTemporaryDir>(openFolder()
                                                   + QStringLiteral("/kiv-other-user.XXXXXX"));
        // QTemporaryDir creates its folder for the owner alone; without the wider mode nobody
        // could not enter it.
        if (!m_copies->isValid()
            || ::chmod(QFile::encodeName(m_copies->path()).constData(), 0755) != 0) {
            m_error = QStringLiteral("cannot make a folder for the copies in %1: %2")
                          .arg(openFolder(), m_copies->errorString());
            // Dropped only after the message has read its error string; the next call then tries
            // to make a folder again.
            m_copies.reset();
            return {};
        }
    }
    const QFileInfo source(program);
    const QString copy = m_copies->filePath(source.fileName());
    // QFile::copy keeps the permissions, the execute bits with them.
    if (!QFile::copy(program, copy)) {
        m_error = QStringLiteral("cannot copy %1 to %2").arg(program, copy);
        return {};
    }
    for (const QString &folder : besides) {
        const QString from = source.dir().filePath(folder);
        // The names are relative to the program's own folder, and one that does not exist there is
        // skipped without an error.
        if (QFileInfo(from).isDir() && !copyTree(from, m_copies->filePath(folder))) {
            m_error = QStringLiteral("cannot copy %1").arg(from);
            return {};
        }
    }
    QByteArray output;
    // Asking as nobody covers the whole path as well as the file's mode. A status of -1 means that
    // the check itself did not run to its end.
    const int status = run({ QStringLiteral("test"), QStringLiteral("-x"), copy }, &output);
    if (status != 0) {
        m_error = QStringLiteral("nobody cannot run %1 (status %2): %3")
                      .arg(copy)
                      .arg(status)
                      .arg(QString::fromLocal8Bit(output.trimmed()));
        return {};
    }
    // Recorded only after the check has passed; until then published() returns the original path.
    m_published.insert(program, copy);
    return copy;
}

QStringList OtherUser::asUser(const QStringList &command) const
{
    // The closing -- keeps setpriv from reading the command's options as its own.
    QStringList arguments { QStringLiteral("--reuid=%1").arg(m_uid),
                            QStringLiteral("--regid=%1").arg(m_gid),
                            QStringLiteral("--clear-groups"), QStringLiteral("--") };
    if (!command.isEmpty())
        arguments << published(command.constFirst()) << command.mid(1);
    return arguments;
}

int OtherUser::run(const QStringList &command, QByteArray *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("setpriv"), asUser(command));
    // A failed start, a crash and a run of over ten seconds all end here, with output left
    // untouched.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitCode();
}

bool OtherUser::chownTree(const QString &path) const
{
    QProcess chown;
    // Runs directly, not through run(): nobody could not take over files that belong to someone
    // else.
    chown.start(QStringLiteral("chown"),
                { QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), path });
    return chown.waitForFinished(5000) && chown.exitStatus() == QProcess::NormalExit
        && chown.exitCode() == 0;
}
