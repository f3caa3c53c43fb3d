// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdpositionsource.h"

// Puts Qt's position source interface on a feed of position reports. Calls to start, stop or
// request go straight to m_feed, and its signals come back as Qt's. A failure stays readable
// through error() until the next startUpdates().
GpsdPositionSource::GpsdPositionSource(std::shared_ptr<GpsdSession> session, QObject *parent)
    : QGeoPositionInfoSource(parent)
    , m_feed(GpsdDecoder::Position, std::move(session))
{
    connect(&m_feed, &GpsdFeed::updated, this, [this] {
        // Stored before the signal, so a slot already finds it in lastKnownPosition(). An invalid
        // position passes too and empties that answer.
        m_last = m_feed.position();
        emit positionUpdated(m_last);
    });
    connect(&m_feed, &GpsdFeed::requestTimedOut, this, &GpsdPositionSource::updateTimeout);
    connect(&m_feed, &GpsdFeed::failed, this, &GpsdPositionSource::onFailed);
}

void GpsdPositionSource::setUpdateInterval(int msec)
{
    // A negative interval becomes 0 here.
    QGeoPositionInfoSource::setUpdateInterval(qMax(msec, minimumUpdateInterval()));
    m_feed.setInterval(updateInterval());
}

QGeoPositionInfo GpsdPositionSource::lastKnownPosition(bool) const
{
    // Only a fix is a position; a report without one is not.
    return m_last.isValid() ? m_last : QGeoPositionInfo();
}

QGeoPositionInfoSource::PositioningMethods GpsdPositionSource::supportedPositioningMethods() const
{
    return SatellitePositioningMethods;
}

int GpsdPositionSource::minimumUpdateInterval() const
{
    return 0;
}

QGeoPositionInfoSource::Error GpsdPositionSource::error() const
{
    return m_error;
}

void GpsdPositionSource::startUpdates()
{
    m_error = NoError;
    m_errorString.clear();
    m_feed.start();
}

void GpsdPositionSource::stopUpdates()
{
    m_feed.stop();
}

void GpsdPositionSource::requestUpdate(int timeout)
{
    m_feed.request(timeout);
}

void GpsdPositionSource::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    m_error = sourceError<GpsdPositionSource>(failure);
    m_errorString = reason;
    // Emitted last, so that a slot can read error() and the text. The qualified name reaches the
    // base class's signal, which the getter error() hides.
    emit QGeoPositionInfoSource::error(m_error);
}
