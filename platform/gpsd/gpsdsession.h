// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gpsdserver.h"

#include <QObject>
#include <QStringList>

// What the sources on one gpsd share. gpsd may watch several receivers: the
// sky and the fix follow one of them, the device GPSD_SERVER names or else
// the first one to report, until it goes away. And a lost gpsd is news for
// every source, since the model may stop one before it notices for itself.
class GpsdSession : public QObject
{
    Q_OBJECT

public:
    explicit GpsdSession(const GpsdServer &server);

    GpsdServer server() const { return m_server; }

    // Whether a report from this device is one to use; the first one decides
    // which device is followed. A report that names no device is always used.
    bool accept(const QString &device);
    // gpsd let go of a device, or listed the ones it still has.
    void deviceGone(const QString &device);
    void devicesListed(const QStringList &devices);

    void reportLost();

signals:
    void lost();

private:
    GpsdServer m_server;
    QString m_followed;
};
