// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdfeed.h"

#include <QDateTime>

GpsdFeed::GpsdFeed(GpsdDecoder::Report kind, std::shared_ptr<GpsdSession> session, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_session(std::move(session))
    , m_connection(m_session->server())
{
    m_requestTimer.setSingleShot(true);
    connect(&m_connection, &GpsdConnection::lineReceived, this, &GpsdFeed::onLine);
    connect(&m_connection, &GpsdConnection::failed, this, &GpsdFeed::onFailed);
    connect(&m_throttle, &ReportThrottle::due, this, &GpsdFeed::updated);
    connect(&m_requestTimer, &QTimer::timeout, this, &GpsdFeed::onRequestTimeout);
    connect(m_session.get(), &GpsdSession::lost, this, [this] {
        if (m_running)
            dropData();
    });
}

void GpsdFeed::setInterval(int msec)
{
    m_throttle.setInterval(msec);
}

void GpsdFeed::start()
{
    m_running = true;
    m_throttle.reset();
    m_connection.open();
}

void GpsdFeed::stop()
{
    m_running = false;
    m_throttle.reset();
    if (!m_requestTimer.isActive())
        m_connection.close();
}

void GpsdFeed::request(int timeoutMsec)
{
    if (m_requestTimer.isActive())
        return;
    m_requestTimer.start(timeoutMsec > 0 ? timeoutMsec : DefaultRequestTimeout);
    m_connection.open();
}

void GpsdFeed::onLine(const QByteArray &line)
{
    const GpsdDecoder::Reports reports = m_decoder.decode(line);
    if (reports & (GpsdDecoder::Devices | GpsdDecoder::DeviceGone)) {
        onDevices(reports);
        return;
    }
    if (!(reports & m_kind) || !m_session->accept(m_decoder.device()))
        return;
    m_hasData = true;
    m_device = m_decoder.device();
    if (m_kind == GpsdDecoder::Sky) {
        m_inView = m_decoder.satellitesInView();
        m_inUse = m_decoder.satellitesInUse();
    } else {
        m_position = m_decoder.position();
    }
    if (m_requestTimer.isActive()) {
        // A pending request is answered at once, whatever the interval.
        m_requestTimer.stop();
        m_throttle.reset();
        if (!m_running) {
            m_connection.close();
            emit updated();
            return;
        }
    }
    if (m_running)
        m_throttle.submit();
}

void GpsdFeed::onDevices(GpsdDecoder::Reports reports)
{
    bool ours = false;
    if (reports & GpsdDecoder::DeviceGone) {
        m_session->deviceGone(m_decoder.device());
        ours = m_device.isEmpty() || m_device == m_decoder.device();
    } else {
        const QStringList devices = m_decoder.devices();
        m_session->devicesListed(devices);
        // A gpsd without devices is no error, but it has nothing to show.
        ours = devices.isEmpty() || (!m_device.isEmpty() && !devices.contains(m_device));
    }
    if (ours)
        dropData();
}

void GpsdFeed::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    m_requestTimer.stop();
    dropData();
    // The other source on this gpsd may be stopped before it sees the loss.
    m_session->reportLost();
    emit failed(failure, reason);
}

void GpsdFeed::onRequestTimeout()
{
    if (!m_running)
        m_connection.close();
    emit requestTimedOut();
}

void GpsdFeed::dropData()
{
    if (!m_hasData)
        return;
    m_hasData = false;
    m_device.clear();
    m_inView.clear();
    m_inUse.clear();
    m_position = QGeoPositionInfo(QGeoCoordinate(), QDateTime::currentDateTimeUtc());
    // Held-back data is older still; the next report goes out at once.
    m_throttle.reset();
    emit updated();
}
