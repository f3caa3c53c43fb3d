// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtsingleapplication.h"

#include "instancelock.h"
#include "messageframe.h"
#include "programmessage.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Ack = 'A';
// A peer that is still not done after this long is dropped.
constexpr int PeerTimeout = 2000;
// More peers at once than this, and the oldest goes: a flood costs us a
// bounded number of descriptors (QLocalServer closes for good when accept()
// fails for want of them).
constexpr int MaxConnections = 128;

bool isPrivateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Makes the folder if it is missing; true when only this user can enter it.
bool makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    return isPrivateFolder(path);
}

QString temporaryFolder()
{
    return QDir::tempPath() + QStringLiteral("/kiv-single-%1").arg(uint(::getuid()));
}

// A folder only this user can enter.
QString runtimeFolder()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty() && isPrivateFolder(xdg))
        return xdg;
    const QString fallback = temporaryFolder();
    return makePrivateFolder(fallback) ? fallback : QString();
}

QString defaultId()
{
    const QString path = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QByteArray hash
        = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QFileInfo(path).fileName() + QLatin1Char('-') + QString::fromLatin1(hash);
}

// Where an instance may listen, the preferred first. Every start works out
// the same list, so a later start finds the running one wherever it listens.
QStringList serverNames(const QString &folder, const QString &id)
{
    const QString beside = folder + QLatin1Char('/') + id + QStringLiteral(".socket");
    // A socket path holds about 100 bytes. The fallback is short, and named
    // after the first choice so that instances with other runtime folders
    // never meet there.
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(beside), QCryptographicHash::Sha1)
              .toHex()
              .left(16);
    const QString fallback = temporaryFolder() + QLatin1Char('/') + QString::fromLatin1(hash)
        + QStringLiteral(".socket");
    return { beside, fallback };
}

} // namespace

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool GUIenabled)
    : QApplication(argc, argv, GUIenabled)
{
    init(defaultId());
}

QtSingleApplication::~QtSingleApplication()
{
    // Close the server before the lock goes: once the lock is free a new
    // instance may listen at the same path, and closing later would remove
    // its socket file.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

void QtSingleApplication::init(const QString &id)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) {
        runAlone(tr("no private folder for the lock, neither $XDG_RUNTIME_DIR nor %1"),
                 { temporaryFolder() });
        return;
    }
    m_lockFolder = folder;
    m_serverNames = serverNames(folder, id);

    m_lock.reset(new InstanceLock(folder + QLatin1Char('/') + id + QStringLiteral(".lock")));
    switch (m_lock->acquire()) {
    case InstanceLock::Acquired: {
        if (!m_lock->replaced().isEmpty())
            printProgramMessage(tr("the lock %1 was %2; replaced it by a lock file."),
                                { m_lock->path(), m_lock->replaced() });
        QString error;
        if (!startServer(&error)) {
            // Holding the lock without listening would lock every later start out.
            m_lock->release();
            runAlone(tr("cannot listen for later starts in %1 or %2 (%3)"),
                     { folder, temporaryFolder(), error });
        }
        break;
    }
    case InstanceLock::HeldByOther:
        m_running = true;
        break;
    case InstanceLock::Unusable:
        runAlone(QStringLiteral("%1"), { m_lock->errorString() });
        break;
    }
}

bool QtSingleApplication::startServer(QString *error)
{
    for (const QString &name : qAsConst(m_serverNames)) {
        const QString folder = QFileInfo(name).path();
        if (folder != m_lockFolder && !makePrivateFolder(folder))
            continue;
        // We hold the lock, so a socket file at one of our names belongs to a dead instance.
        QLocalServer::removeServer(name);
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(name)) {
            *error = server->errorString();
            continue;
        }
        m_server = server.release();
        m_server->setParent(this);
        connect(m_server, &QLocalServer::newConnection, this,
                &QtSingleApplication::acceptConnections);
        return true;
    }
    return false;
}

void QtSingleApplication::runAlone(const QString &reason, const QStringList &outside)
{
    // The reason's own %1… stay for the texts from outside.
    printProgramMessage(
        tr("%1; running on its own, so a later start will open a second window.").arg(reason),
        outside);
}

bool QtSingleApplication::isRunning() const
{
    return m_running;
}

QString QtSingleApplication::lockFolder() const
{
    return m_lockFolder;
}

void QtSingleApplication::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Full: the oldest peer makes room. A later start sends its message
        // as it connects and is answered at once, so the oldest is always an
        // idle or slow one, and a newcomer is never turned away.
        if (m_peers.size() >= MaxConnections)
            drop(m_peers.constFirst());
        m_peers.append(socket);
        // Never buffer more than one message: a flood stays in the peer's pipe.
        socket->setReadBufferSize(MessageFrame::MaxFrameSize);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QTimer::singleShot(PeerTimeout, socket, [this, socket] { drop(socket); });
        readFrom(socket);
    }
}

void QtSingleApplication::forget(QLocalSocket *socket)
{
    m_peers.removeOne(socket);
    m_answered.remove(socket);
}

void QtSingleApplication::drop(QLocalSocket *socket)
{
    // Its place is free at once, not when the deferred delete comes round.
    forget(socket);
    // abort() does not always emit disconnected(): delete explicitly.
    socket->abort();
    socket->deleteLater();
}

void QtSingleApplication::readFrom(QLocalSocket *socket)
{
    if (m_answered.contains(socket)) {
        socket->readAll();
        return;
    }
    QString message;
    int frameSize = 0;
    switch (MessageFrame::decode(socket->peek(MessageFrame::MaxFrameSize), &message, &frameSize)) {
    case MessageFrame::Incomplete:
        return;
    case MessageFrame::Invalid:
        drop(socket);
        return;
    case MessageFrame::Complete:
        break;
    }
    socket->skip(frameSize);
    m_answered.insert(socket);
    socket->write(&Ack, 1);
    // Out now: the peer may be dropped for a newcomer before the event loop
    // would write it.
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(message);
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!m_running)
        return false;
    const QByteArray frame = MessageFrame::encode(message.toUtf8());
    if (frame.isEmpty())
        return false;

    // The running instance may still be starting its server, or have dropped
    // us to make room among a flood of peers: try again until the deadline.
    const QDeadlineTimer deadline(qMax(0, timeout));
    do {
        for (const QString &name : qAsConst(m_serverNames)) {
            if (deliver(name, frame, deadline))
                return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

bool QtSingleApplication::deliver(const QString &serverName, const QByteArray &frame,
                                  const QDeadlineTimer &deadline) const
{
    // Only a folder of our own: whoever controls the folder controls what listens there.
    if (deadline.hasExpired() || !isPrivateFolder(QFileInfo(serverName).path()))
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 1000))))
        return false;

    socket.write(frame);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char ack = 0;
    socket.getChar(&ack);
    return ack == Ack;
}
