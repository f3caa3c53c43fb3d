// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A stand-in gpsd on 127.0.0.1 that the test scripts line by line. Like gpsd
// it answers ?VERSION; unless told to stay silent, and each ?WATCH with
// watchReply.
class FakeGpsd : public QObject
{
public:
    static QByteArray greeting()
    {
        return R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})";
    }

    explicit FakeGpsd(bool greet = true)
        : m_greet(greet)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                m_clients.append(client);
                connect(client, &QTcpSocket::readyRead, this, [this, client] {
                    const QByteArray data = client->readAll();
                    received += data;
                    if (answersProbes && data.contains("?VERSION;"))
                        client->write(greeting() + '\n');
                    if (!watchReply.isEmpty() && data.contains("?WATCH=")
                        && data.contains("\"enable\":true"))
                        client->write(watchReply);
                });
                connect(client, &QTcpSocket::disconnected, this, [this, client] {
                    m_clients.removeAll(client);
                    client->deleteLater();
                    ++disconnects;
                });
                ++connections;
                if (m_greet)
                    client->write(greeting() + '\n');
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    ~FakeGpsd() override
    {
        // The sockets go with the server, after our members.
        for (QTcpSocket *client : qAsConst(m_clients))
            client->disconnect(this);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    int clientCount() const { return m_clients.size(); }

    void send(const QByteArray &data)
    {
        for (QTcpSocket *client : qAsConst(m_clients))
            client->write(data);
    }
    void sendLine(const QByteArray &line) { send(line + '\n'); }
    void dropClients()
    {
        const QList<QTcpSocket *> clients = m_clients;
        for (QTcpSocket *client : clients)
            client->abort();
    }
    // In the order they connected.
    void dropClient(int index) { m_clients.at(index)->abort(); }

    // What gpsd answers a watch with: its devices and the watch, or an error.
    static QByteArray watchAnswer()
    {
        return R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/1","activated":"2034-11-01T17:19:45.000Z"}]})"
               "\n"
               R"({"class":"WATCH","enable":true,"json":true,"nmea":false,"raw":0,"scaled":false,"timing":false,"split24":false,"pps":false})"
               "\n";
    }
    static QByteArray errorLine(const QByteArray &message)
    {
        return R"({"class":"ERROR","message":")" + message + "\"}";
    }

    QByteArray received;
    QByteArray watchReply; // lines with their ends; none by default
    bool answersProbes = true;
    int connections = 0;
    int disconnects = 0;

private:
    bool m_greet;
    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
};
