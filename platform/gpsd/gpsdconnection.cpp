// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>

namespace {

// Gives a socket that was asked to close politely time to do so.
constexpr int CloseGraceMsec = 1000;

// Refused is not among the results, as it stands for an error that gpsd itself sent; an unknown
// host, for example, ends up as Other.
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
    // A coarse timer may fire up to 5 % early, and a stage's time-out is a
    // promise (gpsd counts as gone only after its full time of silence).
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GpsdConnection::onTimeout);
}

GpsdConnection::~GpsdConnection() = default;

// New values count from the next start of the timer; a wait already running keeps its length.
void GpsdConnection::setTimeouts(int connectMsec, int handshakeMsec)
{
    m_connectTimeout = connectMsec;
    m_handshakeTimeout = handshakeMsec;
}

void GpsdConnection::setLiveness(int probeAfterMsec, int probeTimeoutMsec)
{
    m_probeAfter = probeAfterMsec;
    m_probeTimeout = probeTimeoutMsec;
}

// QJsonObject sorts its keys, so a server with device /dev/ttyUSB0 gives
// ?WATCH={"device":"/dev/ttyUSB0","enable":true,"json":true}; and a line feed. Without a device
// the key is left out.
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
    m_stage = Connecting;
    m_reader.clear();
    connect(m_socket, &QTcpSocket::connected, this, &GpsdConnection::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &GpsdConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &GpsdConnection::onSocketError);
    // A close without an error (both ends shut down cleanly) is gpsd leaving too.
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { fail(Closed, tr("gpsd closed the connection")); });
    // Started before connectToHost(), so the time for the name lookup counts too.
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
    // Cleared first, so that open() can make a new socket while the old one is still closing.
    m_socket = nullptr;
    // Otherwise the old socket's disconnected signal would reach fail() and could end a connection
    // opened in the meantime.
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->write("?WATCH={\"enable\":false};\n");
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that takes nothing more must not keep the socket alive.
        QTimer::singleShot(CloseGraceMsec, socket, &QObject::deleteLater);
        // Unlike abort(), this lets the command written above go out before the socket closes.
        socket->disconnectFromHost();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void GpsdConnection::onConnected()
{
    m_stage = Greeting;
    m_timer.start(m_handshakeTimeout);
    m_socket->write(watchCommand(m_server));
}

void GpsdConnection::onReadyRead()
{
    // Remembers whose lines these are: a receiver may close and reopen, leaving m_socket pointing
    // at another socket.
    const QPointer<QTcpSocket> socket = m_socket;
    const QList<QByteArray> lines = m_reader.feed(m_socket->readAll());
    // Any byte shows that gpsd is there.
    if (m_stage >= Watching) {
        // Also the way back from Probing. In the earlier stages bytes do not extend the time-out,
        // so a peer that sends data but is never accepted by greeted() still runs into it.
        m_stage = Watching;
        m_timer.start(m_probeAfter);
    }
    for (const QByteArray &line : lines) {
        emit lineReceived(line);
        // A receiver of the line may have closed us.
        if (!socket || m_socket != socket)
            return;
    }
}

void GpsdConnection::greeted()
{
    if (m_stage != Greeting)
        return;
    m_stage = Watching;
    m_timer.start(m_probeAfter);
}

void GpsdConnection::onSocketError(QAbstractSocket::SocketError error)
{
    fail(failureOf(error), m_socket ? m_socket->errorString() : QString());
}

void GpsdConnection::onTimeout()
{
    switch (m_stage) {
    case Connecting:
        fail(Other, tr("connecting to gpsd timed out after %1 ms").arg(m_connectTimeout));
        break;
    case Greeting:
        fail(Other, tr("gpsd did not answer in %1 ms").arg(m_handshakeTimeout));
        break;
    case Watching:
        m_stage = Probing;
        m_timer.start(m_probeTimeout);
        m_socket->write("?VERSION;\n");
        break;
    case Probing:
        // With the defaults, 3000 ms of silence lead to the probe and 4000 ms more to this
        // failure, so the text says 7000 ms.
        fail(Other, tr("gpsd went silent for %1 ms").arg(m_probeAfter + m_probeTimeout));
        break;
    }
}

// A socket error, a disconnect and a time-out can follow one another; the first to get here clears
// m_socket, and the others return early.
void GpsdConnection::fail(Failure failure, const QString &reason)
{
    if (!m_socket)
        return;
    // Must come before the signal: a receiver may call open() at once, and its new socket would
    // otherwise be discarded.
    discardSocket();
    emit failed(failure, reason);
}

void GpsdConnection::discardSocket()
{
    m_timer.stop();
    m_reader.clear();
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    // Comes before abort(), whose disconnected signal would otherwise call back into this object.
    socket->disconnect(this);
    socket->abort();
    // We may be inside one of its signals.
    socket->deleteLater();
}
