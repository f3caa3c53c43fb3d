#include "qtsingleapplication.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int HeaderSize = 4; // big-endian payload length
constexpr char Ack = 'A';
// A peer that is still not done after this long is dropped.
constexpr int PeerTimeout = 2000;
// More peers at once than this are refused, so a flood cannot pile up.
constexpr int MaxConnections = 16;

bool isPrivateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// A folder only this user can enter.
QString runtimeFolder()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty() && isPrivateFolder(xdg))
        return xdg;
    const QString fallback
        = QDir::tempPath() + QStringLiteral("/kiv-single-%1").arg(uint(::getuid()));
    const QByteArray native = QFile::encodeName(fallback);
    ::mkdir(native.constData(), 0700);
    return isPrivateFolder(fallback) ? fallback : QString();
}

QString defaultId()
{
    const QString path = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QByteArray hash
        = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QFileInfo(path).fileName() + QLatin1Char('-') + QString::fromLatin1(hash);
}

} // namespace

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool GUIenabled)
    : QApplication(argc, argv, GUIenabled)
{
    init(defaultId());
}

QtSingleApplication::QtSingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
{
    init(id);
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
    m_id = id;
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return; // nowhere safe to coordinate: run on our own
    const QString base = folder + QLatin1Char('/') + m_id;
    m_serverName = base + QStringLiteral(".socket");

    m_lock.reset(new QLockFile(base + QStringLiteral(".lock")));
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        startServer();
    } else if (m_lock->error() == QLockFile::LockFailedError) {
        m_running = true;
    }
}

void QtSingleApplication::startServer()
{
    // We hold the lock, so a socket file left behind belongs to a dead instance.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &QtSingleApplication::acceptConnections);
    m_server->listen(m_serverName);
}

bool QtSingleApplication::isRunning() const
{
    return m_running;
}

QString QtSingleApplication::id() const
{
    return m_id;
}

QString QtSingleApplication::serverName() const
{
    return m_serverName;
}

void QtSingleApplication::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_openConnections >= MaxConnections) {
            drop(socket);
            continue;
        }
        ++m_openConnections;
        // Never buffer more than one message: a flood stays in the peer's pipe.
        socket->setReadBufferSize(HeaderSize + MaxMessageSize);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QTimer::singleShot(PeerTimeout, socket, [socket] { drop(socket); });
        readFrom(socket);
    }
}

void QtSingleApplication::drop(QLocalSocket *socket)
{
    // abort() does not always emit disconnected(): delete explicitly, so a
    // dropped peer never keeps its place among the open connections.
    socket->abort();
    socket->deleteLater();
}

void QtSingleApplication::readFrom(QLocalSocket *socket)
{
    if (socket->property("done").toBool()) {
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() < HeaderSize)
        return;
    uchar header[HeaderSize];
    socket->peek(reinterpret_cast<char *>(header), HeaderSize);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > quint32(MaxMessageSize)) {
        drop(socket);
        return;
    }
    if (socket->bytesAvailable() < HeaderSize + qint64(size))
        return;
    socket->skip(HeaderSize);
    const QString message = QString::fromUtf8(socket->read(size));
    socket->setProperty("done", true);
    socket->write(&Ack, 1);
    socket->disconnectFromServer();
    emit messageReceived(message);
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!m_running)
        return false;
    const QByteArray payload = message.toUtf8();
    if (payload.size() > MaxMessageSize)
        return false;

    // The running instance may still be starting its server, or be busy with
    // its limit of peers and drop us unanswered: try again until the deadline.
    const QDeadlineTimer deadline(qMax(0, timeout));
    do {
        if (deliver(payload, deadline))
            return true;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

bool QtSingleApplication::deliver(const QByteArray &payload, const QDeadlineTimer &deadline) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 1000))))
        return false;

    uchar header[HeaderSize];
    qToBigEndian<quint32>(quint32(payload.size()), header);
    socket.write(reinterpret_cast<const char *>(header), HeaderSize);
    socket.write(payload);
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
