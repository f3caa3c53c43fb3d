// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

// A private gpsd fed from a log by gpsfake, on a port of our own. gpsfake and
// its gpsd run in a process group of their own, so they end together, and
// with a TMPDIR of their own: gpsd killed leaves its control socket there.
class GpsFake
{
public:
    ~GpsFake() { kill(); }

    static quint16 freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        return server.serverPort();
    }

    // extraArguments e.g. {"-1"} for a single pass instead of a loop.
    bool start(quint16 port, const QString &log, double cycle,
               const QStringList &extraArguments = QStringList())
    {
        return launch(port, log, cycle, extraArguments) && waitUntilUp();
    }

    // start() in two halves, so that several gpsds come up at the same time.
    bool launch(quint16 port, const QString &log, double cycle,
                const QStringList &extraArguments = QStringList())
    {
        m_port = port;
        QStringList arguments { QStringLiteral("gpsfake"), QStringLiteral("-q"),
                                QStringLiteral("-c"),      QString::number(cycle),
                                QStringLiteral("-P"),      QString::number(port) };
        arguments += extraArguments;
        arguments << log;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_scratch.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("setsid"), arguments);
        return m_process.waitForStarted();
    }

    // Up once gpsd accepts connections. The probing keeps the event loop
    // running, so that event-loop watchdogs measure the code under test only.
    bool waitUntilUp()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            while (probe.state() == QAbstractSocket::HostLookupState
                   || probe.state() == QAbstractSocket::ConnectingState)
                QTest::qWait(10);
            if (probe.state() == QAbstractSocket::ConnectedState)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // setsid made gpsfake the leader of a new group: this ends its gpsd too.
        ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QTemporaryDir m_scratch; // outlives the process
    QProcess m_process;
    quint16 m_port = 0;
};
