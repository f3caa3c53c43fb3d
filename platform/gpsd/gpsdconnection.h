#pragma once

#include "gpsdlinereader.h"
#include "gpsdserver.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// One watch on gpsd: connects without blocking, asks for JSON reports and
// hands on their lines. Every failure ends the connection and is reported once.
class GpsdConnection : public QObject
{
    Q_OBJECT

public:
    enum Failure {
        PermissionDenied,
        Closed, // refused, or gpsd went away
        Other, // time-outs, unknown hosts, network errors
    };
    Q_ENUM(Failure)

    static constexpr int DefaultConnectTimeout = 5000;
    static constexpr int DefaultHandshakeTimeout = 5000;

    explicit GpsdConnection(const GpsdServer &server, QObject *parent = nullptr);
    ~GpsdConnection() override;

    // Time for the TCP connect, and then for gpsd's greeting.
    void setTimeouts(int connectMsec, int handshakeMsec);

    void open(); // does nothing when already open
    void close(); // ends the watch; no failure is reported for it
    bool isOpen() const { return m_socket != nullptr; }

    // The command that starts the watch, with its line end.
    static QByteArray watchCommand(const GpsdServer &server);

signals:
    void lineReceived(const QByteArray &line);
    void failed(GpsdConnection::Failure failure, const QString &reason);

private:
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onTimeout();
    void fail(Failure failure, const QString &reason);
    void discardSocket();

    GpsdServer m_server;
    QTcpSocket *m_socket = nullptr;
    GpsdLineReader m_reader;
    QTimer m_timer; // connect, then greeting time-out
    bool m_greeted = false;
    int m_connectTimeout = DefaultConnectTimeout;
    int m_handshakeTimeout = DefaultHandshakeTimeout;
};
