// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdconnection.h"
#include "gpsddecoder.h"
#include "gpsdserver.h"

#include <QObject>
#include <QSet>
#include <QStringList>

// What the sources on one gpsd share. One watch serves both of them, so each
// line is read and decoded once. gpsd may watch several receivers: the sky
// and the fix follow one of them, the device GPSD_SERVER names or else the
// first one to report, until it goes away. An error gpsd answers with ends
// the watch as a failure, and its text goes to standard error once.
class GpsdSession : public QObject
{
    Q_OBJECT

public:
    explicit GpsdSession(const GpsdServer &server);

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
    // which device is followed. A report that names no device is always used.
    bool accept(const QString &device);
    void deviceGone(const QString &device);
    void refused(const QString &message);

    GpsdServer m_server;
    GpsdConnection m_connection;
    GpsdDecoder m_decoder;
    QSet<const QObject *> m_users;
    QString m_followed;
    QSet<QString> m_told; // gpsd's errors already written out
};
