// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdlinereader.h"
#include "gpsdserver.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// One watch on gpsd: connects without blocking, asks for JSON reports and
// hands on their lines. Every failure ends the connection and is reported once.
// A watch that goes quiet is asked for gpsd's version, which gpsd answers at
// once even without a device; no answer means gpsd or its host is gone. What
// the lines say is for the reader of lineReceived(), which tells when gpsd
// has greeted us.
class GpsdConnection : public QObject
{
    Q_OBJECT

public:
    enum Failure {
        PermissionDenied,
        Closed, // refused, or gpsd went away
        Other, // time-outs, silence, unknown hosts, network errors
        Refused, // gpsd answered with an error, such as a device it does not have
    };
    Q_ENUM(Failure)

    static constexpr int DefaultConnectTimeout = 5000;
    static constexpr int DefaultHandshakeTimeout = 5000;
    // Two lost epochs at gpsd's usual 1 Hz; then time for TCP to resend twice
    // (1 s and 2 s) on a lossy link. A dead gpsd shows within 7 s.
    static constexpr int DefaultProbeAfter = 3000;
    static constexpr int DefaultProbeTimeout = 4000;

    explicit GpsdConnection(const GpsdServer &server, QObject *parent = nullptr);
    ~GpsdConnection() override;

    // Time for the TCP connect, and then for gpsd's greeting.
    void setTimeouts(int connectMsec, int handshakeMsec);
    // Silence before the probe, and then for its answer.
    void setLiveness(int probeAfterMsec, int probeTimeoutMsec);

    void open(); // does nothing when already open
    void close(); // ends the watch; no failure is reported for it
    // gpsd's greeting came: from now on only silence is a time-out.
    void greeted();
    // Ends the watch on a failure found in what gpsd said.
    void fail(Failure failure, const QString &reason);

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
    void discardSocket();

    enum Stage { Connecting, Greeting, Watching, Probing };

    GpsdServer m_server;
    QTcpSocket *m_socket = nullptr;
    GpsdLineReader m_reader;
    QTimer m_timer; // the time-out of the stage
    Stage m_stage = Connecting;
    int m_connectTimeout = DefaultConnectTimeout;
    int m_handshakeTimeout = DefaultHandshakeTimeout;
    int m_probeAfter = DefaultProbeAfter;
    int m_probeTimeout = DefaultProbeTimeout;
};
