// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusAbstractInterface>
#include <QDBusUnixFileDescriptor>

// Typed proxy of logind's Manager object on the system bus.
class SystemdLoginProxy : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    explicit SystemdLoginProxy(QObject *parent = nullptr);
    ~SystemdLoginProxy() override;

signals:
    void PrepareForSleep(bool sleep);

public slots:
    // Blocks until logind answers or the bus times out.
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);
};
