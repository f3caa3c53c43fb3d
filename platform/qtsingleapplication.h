// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QScopedPointer>
#include <QSet>
#include <QStringList>

class InstanceLock;
class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

// A QApplication that knows whether another instance of the same executable
// runs for the same user, and passes short text messages to it.
//
// The first instance holds a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder under the temporary folder) and
// listens on a local socket beside it, or in the private folder under the
// temporary folder when that path is too long for a socket. A lock that no
// live process holds is taken over, and whatever else sits at its path is
// replaced. Where no folder works, the instance runs on its own and says so,
// so that nobody is ever locked out.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(int &argc, char **argv, bool GUIenabled = true);
    ~QtSingleApplication() override;

    bool isRunning() const;
    // Where the instances keep their lock; empty when no folder is private.
    QString lockFolder() const;

public slots:
    // Blocks for at most timeout milliseconds; true once the running instance
    // acknowledged the message. Always false in the running instance itself.
    bool sendMessage(const QString &message, int timeout = 5000);

signals:
    void messageReceived(const QString &message);

private:
    void init(const QString &id);
    bool startServer(QString *error);
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void forget(QLocalSocket *socket);
    bool deliver(const QString &serverName, const QByteArray &frame,
                 const QDeadlineTimer &deadline) const;
    // Says why on standard error: reason as printProgramMessage() takes it.
    static void runAlone(const QString &reason, const QStringList &outside);

    QString m_lockFolder;
    // Where the running instance may listen, in the order it tries them.
    QStringList m_serverNames;
    QScopedPointer<InstanceLock> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    // Open peers, oldest first.
    QList<QLocalSocket *> m_peers;
    // Peers whose message is in: anything more they send is discarded.
    QSet<const QLocalSocket *> m_answered;
};
