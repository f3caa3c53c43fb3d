// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for the login manager on a private system bus. It owns
// org.freedesktop.login1, prints "ready" once it does, and reads commands
// from stdin, one per line:
//   sleep true|false   emit PrepareForSleep with that flag
// Every Inhibit call is answered with a pipe's read end and echoed on stdout
// as "inhibit what|who|why|mode".

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

class FakeManager : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit FakeManager(QObject *parent)
        : QDBusAbstractAdaptor(parent)
    {
    }

signals:
    void PrepareForSleep(bool start);

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        std::printf("inhibit %s|%s|%s|%s\n", qPrintable(what), qPrintable(who), qPrintable(why),
                    qPrintable(mode));
        std::fflush(stdout);
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        // QDBusUnixFileDescriptor duplicates the descriptor.
        QDBusUnixFileDescriptor descriptor(fds[0]);
        close(fds[0]);
        close(fds[1]);
        return descriptor;
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    QObject root;
    auto *manager = new FakeManager(&root);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &root)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fakelogind: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, manager, [&] {
        char buffer[256];
        const ssize_t size = read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            app.quit(); // the test closed our input
            return;
        }
        pending.append(buffer, int(size));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "sleep true")
                emit manager->PrepareForSleep(true);
            else if (command == "sleep false")
                emit manager->PrepareForSleep(false);
        }
    });
    return app.exec();
}

#include "fakelogind.moc"
