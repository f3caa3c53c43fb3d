// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weston.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

// The body runs before the members are destroyed, so weston has been stopped before m_folder
// removes the folder that holds its log. It is asked to exit first and killed only after five
// seconds without an answer.
Weston::~Weston()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Weston::start()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !m_folder.isValid()) {
        m_error = QStringLiteral("no XDG_RUNTIME_DIR or temporary folder");
        return false;
    }
    // The process id keeps tests that run side by side in one runtime folder from claiming the
    // same socket. The name must be set before clientEnvironment() is called, which copies it into
    // WAYLAND_DISPLAY.
    m_socket = QStringLiteral("kiv-wayland-%1").arg(QCoreApplication::applicationPid());
    m_process.setProcessEnvironment(clientEnvironment(QProcessEnvironment::systemEnvironment()));
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("weston.log")));
    // Both channels share one file, so this one appends instead of truncating it.
    m_process.setStandardErrorFile(m_folder.filePath(QStringLiteral("weston.log")),
                                   QIODevice::Append);
    m_process.start(QStringLiteral("weston"),
                    { QStringLiteral("--backend=headless-backend.so"),
                      QStringLiteral("--use-pixman"), QStringLiteral("--debug"),
                      QStringLiteral("--width=1024"), QStringLiteral("--height=768"),
                      QStringLiteral("--idle-time=0"), QStringLiteral("--socket=") + m_socket });
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    // It listens once the socket is bound; its lock file comes first.
    const QString socket = runtime + QLatin1Char('/') + m_socket;
    // Looks for the socket every 20 ms, for 20 seconds at the longest.
    const QDeadlineTimer deadline(20000);
    while (!QFileInfo(socket).exists()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            // The log goes into the error text because its folder disappears together with this
            // object.
            QFile log(m_folder.filePath(QStringLiteral("weston.log")));
            log.open(QIODevice::ReadOnly);
            m_error
                = QStringLiteral("weston did not listen: ") + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Works on its own copy of env. QT_QPA_PLATFORM goes too, since a platform forced there would
// override a Qt client's own choice.
QProcessEnvironment Weston::clientEnvironment(QProcessEnvironment env) const
{
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    return env;
}

QImage Weston::screenshot() const
{
    // Each shot gets a new, empty folder as the working directory, so a single PNG in it can only
    // be this picture. The image is loaded before the folder is removed on return.
    QTemporaryDir folder(m_folder.filePath(QStringLiteral("shot-XXXXXX")));
    QProcess shooter;
    shooter.setProcessEnvironment(clientEnvironment(QProcessEnvironment::systemEnvironment()));
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return QImage();
    const QStringList files = QDir(folder.path()).entryList({ QStringLiteral("*.png") });
    return files.size() == 1 ? QImage(folder.filePath(files.constFirst())) : QImage();
}
