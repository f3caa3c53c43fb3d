// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdfeed.h"

#include <QGeoSatelliteInfoSource>

// Qt's satellite source interface over a GpsdFeed of its own, whose session may be shared with
// other sources.
class GpsdSatelliteSource : public QGeoSatelliteInfoSource
{
    Q_OBJECT

public:
    explicit GpsdSatelliteSource(std::shared_ptr<GpsdSession> session, QObject *parent = nullptr);

    void setUpdateInterval(int msec) override;
    int minimumUpdateInterval() const override;
    Error error() const override;
    // Why the last error happened, in words; empty without one.
    QString errorString() const { return m_errorString; }

    // Still owned by this source, so the pointer dies with it. It gives access to what Qt's
    // interface lacks, such as setMaxAge().
    GpsdFeed *feed() { return &m_feed; }

public slots:
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate(int timeout = 0) override;

private:
    void onFailed(GpsdConnection::Failure failure, const QString &reason);

    GpsdFeed m_feed;
    // Changes together with m_errorString: onFailed() sets both, startUpdates() resets both.
    Error m_error = NoError;
    QString m_errorString;
};
