// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Where gpsd listens, in gpsd clients' own form "host[:port[:device]]".
struct GpsdServer
{
    static constexpr quint16 DefaultPort = 2947;

    QString host = QStringLiteral("localhost");
    quint16 port = DefaultPort;
    QString device; // empty: watch every device

    // "host:port", an IPv6 address in brackets.
    QString address() const;

    // Empty or unreadable parts keep their defaults.
    static GpsdServer parse(const QString &text);
    // GPSD_SERVER, or localhost:2947 when it is unset.
    static GpsdServer fromEnvironment();
};
