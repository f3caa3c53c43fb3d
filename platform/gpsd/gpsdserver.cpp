// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdserver.h"

#include <QtGlobal>

// Reads a server text from left to right: host, then port, then all the rest as device. A part
// replaces its default only if it is usable, so "box:abc:/dev/gps0" keeps port 2947 and still
// takes the device.
GpsdServer GpsdServer::parse(const QString &text)
{
    GpsdServer server;
    QString rest = text.trimmed();

    QString host;
    if (rest.startsWith(QLatin1Char('['))) {
        // An IPv6 literal keeps its colons inside the brackets.
        const int close = rest.indexOf(QLatin1Char(']'));
        // Without the closing bracket the parts cannot be told apart, so all defaults stay.
        if (close < 0)
            return server;
        host = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':')))
            rest.remove(0, 1);
        else
            rest.clear();
    } else {
        const int colon = rest.indexOf(QLatin1Char(':'));
        // With no colon the index is -1, for which left() returns the whole text.
        host = rest.left(colon);
        rest = colon < 0 ? QString() : rest.mid(colon + 1);
    }
    if (!host.isEmpty())
        server.host = host;

    // The device may hold colons of its own: only the first one separates it.
    const int colon = rest.indexOf(QLatin1Char(':'));
    const QString port = rest.left(colon);
    if (colon >= 0)
        server.device = rest.mid(colon + 1);

    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (ok && number > 0 && number <= 65535)
        server.port = quint16(number);
    return server;
}

QString GpsdServer::address() const
{
    // parse() took the brackets off; without them "::1:2947" would not show where the port begins.
    const QString shownHost
        = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

GpsdServer GpsdServer::fromEnvironment()
{
    return parse(qEnvironmentVariable("GPSD_SERVER"));
}
