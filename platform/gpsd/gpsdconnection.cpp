#include "gpsdconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>

namespace {

// Gives a socket that was asked to close politely time to do so.
constexpr int CloseGraceMsec = 1000;

GpsdConnection::Failure failureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return GpsdConnection::PermissionDenied;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
        return GpsdConnection::Closed;
    default:
        return GpsdConnection::Other;
    }
}

} // namespace

GpsdConnection::GpsdConnection(const GpsdServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GpsdConnection::onTimeout);
}

GpsdConnection::~GpsdConnection() = default;

void GpsdConnection::setTimeouts(int connectMsec, int handshakeMsec)
{
    m_connectTimeout = connectMsec;
    m_handshakeTimeout = handshakeMsec;
}

QByteArray GpsdConnection::watchCommand(const GpsdServer &server)
{
    QJsonObject watch { { QStringLiteral("enable"), true }, { QStringLiteral("json"), true } };
    if (!server.device.isEmpty())
        watch.insert(QStringLiteral("device"), server.device);
    return "?WATCH=" + QJsonDocument(watch).toJson(QJsonDocument::Compact) + ";\n";
}

void GpsdConnection::open()
{
    if (m_socket)
        return;
    m_socket = new QTcpSocket(this);
    m_greeted = false;
    m_reader.clear();
    connect(m_socket, &QTcpSocket::connected, this, &GpsdConnection::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &GpsdConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &GpsdConnection::onSocketError);
    // A close without an error (both ends shut down cleanly) is gpsd leaving too.
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { fail(Closed, tr("gpsd closed the connection")); });
    m_timer.start(m_connectTimeout);
    // Name lookup and connect run in the background; errors come as signals.
    m_socket->connectToHost(m_server.host, m_server.port);
}

void GpsdConnection::close()
{
    m_timer.stop();
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->write("?WATCH={\"enable\":false};\n");
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that takes nothing more must not keep the socket alive.
        QTimer::singleShot(CloseGraceMsec, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void GpsdConnection::onConnected()
{
    m_timer.start(m_handshakeTimeout);
    m_socket->write(watchCommand(m_server));
}

void GpsdConnection::onReadyRead()
{
    const QPointer<QTcpSocket> socket = m_socket;
    const QList<QByteArray> lines = m_reader.feed(m_socket->readAll());
    for (const QByteArray &line : lines) {
        // gpsd greets every client with its version first.
        if (!m_greeted && line.startsWith("{\"class\":\"VERSION\"")) {
            m_greeted = true;
            m_timer.stop();
        }
        emit lineReceived(line);
        // A receiver of the line may have closed us.
        if (!socket || m_socket != socket)
            return;
    }
}

void GpsdConnection::onSocketError(QAbstractSocket::SocketError error)
{
    fail(failureOf(error), m_socket ? m_socket->errorString() : QString());
}

void GpsdConnection::onTimeout()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        fail(Other, tr("gpsd did not answer in %1 ms").arg(m_handshakeTimeout));
    else
        fail(Other, tr("connecting to gpsd timed out after %1 ms").arg(m_connectTimeout));
}

void GpsdConnection::fail(Failure failure, const QString &reason)
{
    if (!m_socket)
        return;
    discardSocket();
    emit failed(failure, reason);
}

void GpsdConnection::discardSocket()
{
    m_timer.stop();
    m_reader.clear();
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    // We may be inside one of its signals.
    socket->deleteLater();
}
