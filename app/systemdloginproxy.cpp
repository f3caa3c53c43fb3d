// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "systemdloginproxy.h"

#include <QDBusConnection>
#include <QDBusReply>

namespace {
// Addresses logind's manager object on the system bus and turns its Inhibit reply into a file
// descriptor. PrepareForSleep needs no code here, because QDBusAbstractInterface relays the D-Bus
// signal of that name once something connects to it.
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const char Interface[] = "org.freedesktop.login1.Manager";
} // namespace

SystemdLoginProxy::SystemdLoginProxy(QObject *parent)
    : QDBusAbstractInterface(Service, Path, Interface, QDBusConnection::systemBus(), parent)
{
}

SystemdLoginProxy::~SystemdLoginProxy() = default;

QDBusUnixFileDescriptor SystemdLoginProxy::Inhibit(const QString &what, const QString &who,
                                                   const QString &why, const QString &mode)
{
    const QDBusReply<QDBusUnixFileDescriptor> reply
        = call(QDBus::AutoDetect, QStringLiteral("Inhibit"), what, who, why, mode);
    // An error reply yields a descriptor whose isValid() is false. logind keeps the inhibitor
    // until the last copy of a valid one is closed.
    return reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
}
