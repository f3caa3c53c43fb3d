// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pagestrip.h"

#include "qmlitems.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

PageStrip::PageStrip(QQuickWindow *window)
    : m_strip(objectsById(window, QStringLiteral("chartList")).value(0))
{
}

int PageStrip::count() const
{
    return m_strip ? m_strip->property("count").toInt() : 0;
}

bool PageStrip::show(int index, int timeoutMs)
{
    if (!m_strip || index >= count())
        return false;
    m_strip->setProperty("currentIndex", index);
    // The strip scrolls for highlightMoveDuration; wait until it rests on
    // the page.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool moving
            = m_strip->property("moving").toBool() || m_strip->property("flicking").toBool();
        auto *current = qvariant_cast<QQuickItem *>(m_strip->property("currentItem"));
        const double contentX = m_strip->property("contentX").toDouble();
        if (!moving && current && qAbs(current->x() - contentX) < 0.5
            && m_strip->property("currentIndex").toInt() == index)
            return true;
        QThread::msleep(5);
    }
    return false;
}

QString PageStrip::pageName(int index)
{
    static const char *const names[] = { "radar", "chart", "total" };
    return index >= 0 && index < 3 ? QString::fromLatin1(names[index])
                                   : QStringLiteral("page%1").arg(index);
}
