// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdconnection.h"
#include "gpsddecoder.h"
#include "gpsdsession.h"
#include "reportthrottle.h"

#include <QObject>
#include <QTimer>

#include <memory>

// One kind of report from the session's watch, and the timing of its regular
// updates and single requests. A report ages: once the followed device has
// sent none for a while, what it said is no longer so.
class GpsdFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultRequestTimeout = 5000;
    // Receivers send a fix every epoch, 1 s on nearly all of them: five
    // seconds are four lost epochs (a few 2 s receivers lose two).
    static constexpr int DefaultPositionMaxAge = 5000;
    // Many send their satellites only every 5 s (SiRF, MediaTek and Quectel
    // GSV rates by default, 16 of the 184 receivers in gpsd's own tests), the
    // others every epoch: eight seconds leave such a sky 3 s late, and are
    // seven lost epochs of the rest.
    static constexpr int DefaultSkyMaxAge = 8000;

    GpsdFeed(GpsdDecoder::Report kind, std::shared_ptr<GpsdSession> session,
             QObject *parent = nullptr);
    ~GpsdFeed() override;

    void setInterval(int msec);
    // How long a report counts without a newer one.
    void setMaxAge(int msec);
    void start();
    void stop();
    void request(int timeoutMsec);

    // The report that is due: the latest one of the followed device, or an
    // empty sky and no fix once gpsd or the device is gone or has gone quiet.
    QList<QGeoSatelliteInfo> satellitesInView() const { return m_inView; }
    QList<QGeoSatelliteInfo> satellitesInUse() const { return m_inUse; }
    QGeoPositionInfo position() const { return m_position; }

    GpsdConnection *connection() { return m_session->connection(); }

signals:
    void updated();
    void requestTimedOut();
    void failed(GpsdConnection::Failure failure, const QString &reason);

private:
    void attach();
    void detach();
    void onReport(GpsdDecoder::Reports reports);
    void onWatching();
    void onDevices(GpsdDecoder::Reports reports);
    void onLost();
    void onFailed(GpsdConnection::Failure failure, const QString &reason);
    void onRequestTimeout();
    // Replaces the data by nothing, at once, if there was any.
    void dropData();

    GpsdDecoder::Report m_kind;
    std::shared_ptr<GpsdSession> m_session;
    ReportThrottle m_throttle;
    QTimer m_requestTimer;
    QTimer m_ageTimer; // runs while we hold data
    bool m_attached = false; // running, or a request is pending
    bool m_running = false;
    bool m_hasData = false; // something other than nothing was reported
    QString m_device; // whose data we hold
    QList<QGeoSatelliteInfo> m_inView;
    QList<QGeoSatelliteInfo> m_inUse;
    QGeoPositionInfo m_position;
};

// The closest error of a Qt Positioning source for a failed watch.
template<class Source> typename Source::Error sourceError(GpsdConnection::Failure failure)
{
    switch (failure) {
    case GpsdConnection::PermissionDenied:
        return Source::AccessError;
    case GpsdConnection::Closed:
        return Source::ClosedError;
    case GpsdConnection::Other:
    case GpsdConnection::Refused:
        break;
    }
    return Source::UnknownSourceError;
}
