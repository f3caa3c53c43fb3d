// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdsession.h"

GpsdSession::GpsdSession(const GpsdServer &server)
    : m_server(server)
    , m_followed(server.device)
{
}

bool GpsdSession::accept(const QString &device)
{
    if (device.isEmpty())
        return true;
    if (m_followed.isEmpty())
        m_followed = device;
    return device == m_followed;
}

void GpsdSession::deviceGone(const QString &device)
{
    // The named device is kept: it is the only one wanted.
    if (device == m_followed && m_server.device.isEmpty())
        m_followed.clear();
}

void GpsdSession::devicesListed(const QStringList &devices)
{
    if (!devices.contains(m_followed))
        deviceGone(m_followed);
}

void GpsdSession::reportLost()
{
    emit lost();
}
