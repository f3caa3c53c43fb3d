// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdsession.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

// Decodes each line from the connection and passes on what concerns the followed device or the
// list of devices. onLine() tests the kinds of report in a fixed order, and the first match
// decides. Users join with attach() and leave with detach(); the last one to leave closes the
// connection, and a failure removes them all.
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
    // remove() is false for a user who is not attached, so a second detach(), or one after a
    // failure, closes nothing.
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
        // A device list without the followed one counts as its departure.
        if (!m_decoder.devices().contains(m_followed))
            deviceGone(m_followed);
    } else if (!(reports & (GpsdDecoder::Sky | GpsdDecoder::Position))
               || !accept(m_decoder.device())) {
        return;
    }
    // News of devices is passed on whichever device it is about; a sky or a fix gets here only
    // through accept().
    emit reported(reports);
}

void GpsdSession::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    // Emptied before the signals, so a user who attaches again from a slot stays in the set.
    m_users.clear();
    emit lost();
    emit failed(failure, reason);
}

bool GpsdSession::accept(const QString &device)
{
    if (device.isEmpty())
        return true;
    if (m_followed.isEmpty())
        m_followed = device;
    // With "/dev/a" followed, a report from "/dev/b" is turned away until deviceGone() clears the
    // choice.
    return device == m_followed;
}

void GpsdSession::deviceGone(const QString &device)
{
    // The named device is kept: it is the only one wanted.
    if (device == m_followed && m_server.device.isEmpty())
        m_followed.clear();
}

void GpsdSession::refused(const QString &message)
{
    // The user sees the notice; what gpsd said is worth telling once.
    if (!m_told.contains(message)) {
        m_told.insert(message);
        const QString line = tr("%1: gpsd at %2: %3")
                                 .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                      m_server.address(), message);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
    m_connection.fail(GpsdConnection::Refused,
                      message.isEmpty() ? tr("gpsd answered with an error") : message);
}
