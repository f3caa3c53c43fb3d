// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "reportthrottle.h"

ReportThrottle::ReportThrottle(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReportThrottle::flush);
}

void ReportThrottle::setInterval(int msec)
{
    m_interval = qMax(0, msec);
}

void ReportThrottle::submit()
{
    // Set even when a timer is already running, since flush() and the timeout deliver only while
    // something is pending.
    m_pending = true;
    const qint64 elapsed = m_sinceLast.isValid() ? m_sinceLast.elapsed() : -1;
    // After reset() or before any delivery, elapsed is -1 and the report goes at once. With an
    // interval of 1000 and 300 ms gone, the timer gets 700; further calls leave it running, so
    // they cannot postpone delivery.
    if (elapsed < 0 || elapsed >= m_interval)
        deliver();
    else if (!m_timer.isActive())
        m_timer.start(int(m_interval - elapsed));
}

void ReportThrottle::flush()
{
    if (m_pending)
        deliver();
}

void ReportThrottle::reset()
{
    m_pending = false;
    m_timer.stop();
    m_sinceLast.invalidate();
}

void ReportThrottle::deliver()
{
    m_pending = false;
    m_timer.stop();
    m_sinceLast.start();
    emit due();
}
