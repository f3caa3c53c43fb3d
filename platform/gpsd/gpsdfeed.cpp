// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdfeed.h"

#include <QDateTime>

GpsdFeed::GpsdFeed(GpsdDecoder::Report kind, std::shared_ptr<GpsdSession> session, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_session(std::move(session))
{
    m_requestTimer.setSingleShot(true);
    m_ageTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: data would go before its age.
    m_ageTimer.setTimerType(Qt::PreciseTimer);
    m_ageTimer.setInterval(kind == GpsdDecoder::Sky ? DefaultSkyMaxAge : DefaultPositionMaxAge);
    connect(m_session.get(), &GpsdSession::reported, this, &GpsdFeed::onReport);
    connect(m_session.get(), &GpsdSession::watching, this, &GpsdFeed::onWatching);
    connect(m_session.get(), &GpsdSession::lost, this, &GpsdFeed::onLost);
    connect(m_session.get(), &GpsdSession::failed, this, &GpsdFeed::onFailed);
    connect(&m_throttle, &ReportThrottle::due, this, &GpsdFeed::updated);
    connect(&m_requestTimer, &QTimer::timeout, this, &GpsdFeed::onRequestTimeout);
    // A quiet device is not an error: gpsd is there, the data is just old.
    connect(&m_ageTimer, &QTimer::timeout, this, &GpsdFeed::dropData);
}

GpsdFeed::~GpsdFeed()
{
    detach();
}

void GpsdFeed::setInterval(int msec)
{
    m_throttle.setInterval(msec);
}

void GpsdFeed::setMaxAge(int msec)
{
    m_ageTimer.setInterval(msec);
}

void GpsdFeed::start()
{
    m_running = true;
    m_throttle.reset();
    // What was held while stopped ages from now.
    if (m_hasData)
        m_ageTimer.start();
    attach();
}

void GpsdFeed::stop()
{
    m_running = false;
    m_throttle.reset();
    m_ageTimer.stop();
    if (!m_requestTimer.isActive())
        detach();
}

void GpsdFeed::request(int timeoutMsec)
{
    if (m_requestTimer.isActive())
        return;
    m_requestTimer.start(timeoutMsec > 0 ? timeoutMsec : DefaultRequestTimeout);
    attach();
}

void GpsdFeed::attach()
{
    m_attached = true;
    m_session->attach(this);
}

void GpsdFeed::detach()
{
    m_attached = false;
    m_session->detach(this);
}

void GpsdFeed::onReport(GpsdDecoder::Reports reports)
{
    if (!m_attached)
        return;
    if (reports & (GpsdDecoder::Devices | GpsdDecoder::DeviceGone)) {
        onDevices(reports);
        return;
    }
    if (!(reports & m_kind))
        return;
    const GpsdDecoder &decoder = m_session->decoder();
    m_hasData = true;
    m_device = decoder.device();
    if (m_kind == GpsdDecoder::Sky) {
        m_inView = decoder.satellitesInView();
        m_inUse = decoder.satellitesInUse();
    } else {
        m_position = decoder.position();
    }
    if (m_running)
        m_ageTimer.start();
    if (m_requestTimer.isActive()) {
        // A pending request is answered at once, whatever the interval.
        m_requestTimer.stop();
        m_throttle.reset();
        if (!m_running) {
            detach();
            emit updated();
            return;
        }
    }
    if (m_running)
        m_throttle.submit();
}

void GpsdFeed::onWatching()
{
    // gpsd is back, or there for the first time. A source that has nothing
    // yet says so, which tells its user that the error, if any, is over.
    if (!m_running || m_hasData)
        return;
    m_position = QGeoPositionInfo(QGeoCoordinate(), QDateTime::currentDateTimeUtc());
    emit updated();
}

void GpsdFeed::onDevices(GpsdDecoder::Reports reports)
{
    const GpsdDecoder &decoder = m_session->decoder();
    bool ours = false;
    if (reports & GpsdDecoder::DeviceGone) {
        ours = m_device.isEmpty() || m_device == decoder.device();
    } else {
        const QStringList devices = decoder.devices();
        // A gpsd without devices is no error, but it has nothing to show.
        ours = devices.isEmpty() || (!m_device.isEmpty() && !devices.contains(m_device));
    }
    if (ours)
        dropData();
}

void GpsdFeed::onLost()
{
    if (!m_attached)
        return;
    m_requestTimer.stop();
    dropData();
}

void GpsdFeed::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    // A feed stopped on another's error has nothing to report.
    if (!m_attached)
        return;
    m_attached = false;
    // Stopped until started again: a single request made after the error
    // must not bring the regular updates back.
    m_running = false;
    m_throttle.reset();
    emit failed(failure, reason);
}

void GpsdFeed::onRequestTimeout()
{
    if (!m_running)
        detach();
    emit requestTimedOut();
}

void GpsdFeed::dropData()
{
    m_ageTimer.stop();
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
