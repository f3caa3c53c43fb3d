// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// At most one report per interval: the first one at once, later ones held
// back until the interval has passed. The owner keeps the latest data and
// sends it when due() is emitted.
class ReportThrottle : public QObject
{
    Q_OBJECT

public:
    explicit ReportThrottle(QObject *parent = nullptr);

    void setInterval(int msec);

    // New data is there.
    void submit();
    // Sends held-back data now, e.g. before the stream ends.
    void flush();
    // Forgets held-back data; the next submit() is sent at once.
    void reset();

signals:
    void due();

private:
    void deliver();

    int m_interval = 0;
    bool m_pending = false;
    QElapsedTimer m_sinceLast;
    QTimer m_timer;
};
