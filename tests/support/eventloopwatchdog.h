// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Measures how long the event loop was ever kept from running: a timer that
// should tick every few milliseconds records its largest gap.
class EventLoopWatchdog
{
public:
    static constexpr int TickMsec = 10;

    EventLoopWatchdog()
    {
        m_timer.setInterval(TickMsec);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestGap = qMax(m_longestGap, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }

    qint64 longestGap() const { return qMax(m_longestGap, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGap = 0;
};
