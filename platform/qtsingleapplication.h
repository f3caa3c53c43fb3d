#pragma once

#include <QApplication>
#include <QScopedPointer>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QLockFile;

// A QApplication that knows whether another instance of the same executable
// runs for the same user, and passes short text messages to it.
//
// The first instance holds a lock file and listens on a local socket, both in
// the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder under the
// temporary folder). A lock left by a crashed instance is taken over.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // Largest message the running instance accepts, in bytes of UTF-8.
    static constexpr int MaxMessageSize = 4096;

    QtSingleApplication(int &argc, char **argv, bool GUIenabled = true);
    // The same with an explicit identity instead of the executable's.
    QtSingleApplication(const QString &id, int &argc, char **argv);
    ~QtSingleApplication() override;

    bool isRunning() const;
    QString id() const;
    // Where the running instance listens; for diagnostics and tests.
    QString serverName() const;

public slots:
    // Blocks for at most timeout milliseconds; true once the running instance
    // acknowledged the message. Always false in the running instance itself.
    bool sendMessage(const QString &message, int timeout = 5000);

signals:
    void messageReceived(const QString &message);

private:
    void init(const QString &id);
    void startServer();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    static void drop(QLocalSocket *socket);
    bool deliver(const QByteArray &payload, const QDeadlineTimer &deadline) const;

    QString m_id;
    QString m_serverName;
    QScopedPointer<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    int m_openConnections = 0;
};
