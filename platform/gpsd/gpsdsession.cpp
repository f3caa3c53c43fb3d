// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdsession.h"

#include "programmessage.h"

// Decodes each line once and sorts the result: greetings, errors and watch replies are handled
// here, while device news and the followed device's sky and fix go out through reported(). The
// connection is opened by attach() and closed when the last user detaches. A device named by the
// server is followed from the start, so accept() never turns to another.
GpsdSession::GpsdSession(const GpsdServer &server)
    : m_server(server)
    , m_connection(server)
    , m_followed(server.device)
{
    connect(&m_connection, &GpsdConnection::lineReceived, this, &GpsdSession::onLine);
    connect(&m_connection, &GpsdConnection::failed, this, &GpsdSession::onFailed);
}

void GpsdSession::attach(const QObject *user)
{
    m_users.insert(user);
    m_connection.open();
}

void GpsdSession::detach(const QObject *user)
{
    // remove() is false for a user no longer in the set, so a detach() after a failure closes
    // nothing.
    if (m_users.remove(user) && m_users.isEmpty())
        m_connection.close();
}

void GpsdSession::onLine(const QByteArray &line)
{
    const GpsdDecoder::Reports reports = m_decoder.decode(line);
    if (reports & GpsdDecoder::Version) {
        // The greeting; later ones answer the connection's probes.
        m_connection.greeted();
        return;
    }
    if (reports & GpsdDecoder::Error) {
        refused(m_decoder.message());
        return;
    }
    if (reports & GpsdDecoder::Watch) {
        emit watching();
        return;
    }
    if (reports & GpsdDecoder::DeviceGone) {
        deviceGone(m_decoder.device());
    } else if (reports & GpsdDecoder::Devices) {
        if (!m_decoder.devices().contains(m_followed))
            deviceGone(m_followed);
    } else if (!(reports & (GpsdDecoder::Sky | GpsdDecoder::Position))
               || !accept(m_decoder.device())) {
        return;
    }
    emit reported(reports);
}

void GpsdSession::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    // Emptied before the signals, so that a user who attaches again from a handler stays in the
    // set.
    m_users.clear();
    emit lost();
    emit failed(failure, reason);
}

bool GpsdSession::accept(const QString &device)
{
    if (device.isEmpty())
        return true;
    if (device != m_followed) {
        // Silence alone changes nothing; another device must report. With 8000 ms, its report is
        // refused 7 s after the followed device's last one and taken after 9 s.
        const bool silent = m_server.device.isEmpty() && m_followedHeard.isValid()
            && m_followedHeard.hasExpired(m_yieldAfter);
        if (!m_followed.isEmpty() && !silent)
            return false;
        m_followed = device;
    }
    m_followedHeard.start();
    return true;
}

// With nothing followed, accept() takes the next device to report without waiting out the silence.
void GpsdSession::deviceGone(const QString &device)
{
    // The named device is kept: it is the only one wanted.
    if (device == m_followed && m_server.device.isEmpty())
        m_followed.clear();
}

void GpsdSession::refused(const QString &message)
{
    // The user sees the notice; what gpsd said is worth telling once in a
    // while. Only as much of it as a line shows is kept, and copied.
    const QString start = QString(message.constData(), qMin(message.size(), MaxOutsideTextLength));
    // A repeat does not move its entry forward: the fifth different text pushes out the one
    // printed first.
    if (!m_recentErrors.contains(start)) {
        m_recentErrors.prepend(start);
        if (m_recentErrors.size() > RecentErrorCount)
            m_recentErrors.removeLast();
        printProgramMessage(tr("gpsd at %1: %2"), { m_server.address(), message });
    }
    m_connection.fail(GpsdConnection::Refused,
                      message.isEmpty() ? tr("gpsd answered with an error") : message);
}
