// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdsatellitesource.h"

// Offers a feed of sky reports as a Qt satellite source. One updated() from the feed becomes two
// signals, the satellites in view first and then those in use. Updates and single requests are
// passed to m_feed, while a failure is kept in m_error and m_errorString.
GpsdSatelliteSource::GpsdSatelliteSource(std::shared_ptr<GpsdSession> session, QObject *parent)
    : QGeoSatelliteInfoSource(parent)
    , m_feed(GpsdDecoder::Sky, std::move(session))
{
    connect(&m_feed, &GpsdFeed::updated, this, [this] {
        emit satellitesInViewUpdated(m_feed.satellitesInView());
        emit satellitesInUseUpdated(m_feed.satellitesInUse());
    });
    connect(&m_feed, &GpsdFeed::requestTimedOut, this, &GpsdSatelliteSource::requestTimeout);
    connect(&m_feed, &GpsdFeed::failed, this, &GpsdSatelliteSource::onFailed);
}

void GpsdSatelliteSource::setUpdateInterval(int msec)
{
    // Raises a negative interval to 0 before the feed sees it.
    QGeoSatelliteInfoSource::setUpdateInterval(qMax(msec, minimumUpdateInterval()));
    m_feed.setInterval(updateInterval());
}

int GpsdSatelliteSource::minimumUpdateInterval() const
{
    // We pass on what gpsd sends, as often as it sends it.
    return 0;
}

QGeoSatelliteInfoSource::Error GpsdSatelliteSource::error() const
{
    return m_error;
}

void GpsdSatelliteSource::startUpdates()
{
    m_error = NoError;
    m_errorString.clear();
    m_feed.start();
}

void GpsdSatelliteSource::stopUpdates()
{
    m_feed.stop();
}

void GpsdSatelliteSource::requestUpdate(int timeout)
{
    // Unlike startUpdates(), a single request leaves an earlier error readable.
    m_feed.request(timeout);
}

void GpsdSatelliteSource::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    // The template takes the enumerators from the class it is given: PermissionDenied becomes this
    // source's AccessError, Refused its UnknownSourceError.
    m_error = sourceError<GpsdSatelliteSource>(failure);
    m_errorString = reason;
    emit QGeoSatelliteInfoSource::error(m_error);
}
