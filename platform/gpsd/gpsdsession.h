// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdconnection.h"
#include "gpsddecoder.h"
#include "gpsdserver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>

// What the sources on one gpsd share. One watch serves both of them, so each
// line is read and decoded once. gpsd may watch several receivers: the sky
// and the fix follow one of them, the device GPSD_SERVER names or else the
// first one to report, until it goes away or falls silent. An error gpsd
// answers with ends the watch as a failure, and its text goes to standard
// error, once while gpsd repeats it.
class GpsdSession : public QObject
{
    Q_OBJECT

public:
    // A followed device that has sent nothing for this long yields to the
    // next one that reports: the longer of GpsdFeed's two ages, after which
    // neither its sky nor its fix is shown any more.
    static constexpr int DefaultYieldAfter = 8000;
    static constexpr int RecentErrorCount = 4;

    explicit GpsdSession(const GpsdServer &server);
    // Not for the device GPSD_SERVER names, which is followed however quiet.
    void setYieldAfter(int msec) { m_yieldAfter = msec; }

    GpsdConnection *connection() { return &m_connection; }
    // What the last report was; valid while reported() is emitted.
    const GpsdDecoder &decoder() const { return m_decoder; }

    // The watch is open while anyone wants it.
    void attach(const QObject *user);
    void detach(const QObject *user);

signals:
    // A report from the followed device, or news of the devices: Sky,
    // Position, Devices or DeviceGone.
    void reported(GpsdDecoder::Reports reports);
    // gpsd took the watch; reports follow as its devices send them.
    void watching();
    // The watch failed and is closed; nobody is attached any more. Every
    // user hears lost() before anyone hears failed(), as a user may stop
    // another on an error.
    void lost();
    void failed(GpsdConnection::Failure failure, const QString &reason);

private:
    void onLine(const QByteArray &line);
    void onFailed(GpsdConnection::Failure failure, const QString &reason);
    // Whether a report from this device is one to use; the first one decides
    // which device is followed, and the next one after a silence. A report
    // that names no device is always used.
    bool accept(const QString &device);
    void deviceGone(const QString &device);
    void refused(const QString &message);

    GpsdServer m_server;
    GpsdConnection m_connection;
    GpsdDecoder m_decoder;
    QSet<const QObject *> m_users;
    QString m_followed;
    QElapsedTimer m_followedHeard; // since its last report
    int m_yieldAfter = DefaultYieldAfter;
    // The starts of gpsd's last few errors, as written out: a gpsd that
    // answers every watch with the same words is told once, and one that
    // says something new each time costs no memory for it.
    QStringList m_recentErrors;
};
