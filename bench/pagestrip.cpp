// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pagestrip.h"

#include "frameprobe.h"
#include "qmlitems.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

// Moves a QML list view to a wanted page, by setting its current index or by sending the window
// synthetic mouse events, and tells whether the view came to rest there. Both ways end in
// waitForRest(), which polls restsOn() from a nested event loop, so animations and frames go on
// during the wait. The item is looked up once, at construction; its index, count and scroll
// position are read afresh from its properties.
constexpr int StepMs = 8;

void sendMouse(QQuickWindow *window, QEvent::Type type, const QPointF &pos,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, pos, window->mapToGlobal(pos.toPoint()), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // The flick's velocity comes from the events' timestamps.
    event.setTimestamp(ulong(FrameProbe::monotonicNs() / 1000000));
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

PageStrip::PageStrip(QQuickWindow *window)
    : m_window(window)
    , m_strip(qobject_cast<QQuickItem *>(objectsById(window, QStringLiteral("chartList")).value(0)))
{
}

int PageStrip::count() const
{
    return m_strip ? m_strip->property("count").toInt() : 0;
}

int PageStrip::currentIndex() const
{
    return m_strip ? m_strip->property("currentIndex").toInt() : -1;
}

bool PageStrip::show(int index, int timeoutMs)
{
    if (!m_strip || index >= count())
        return false;
    m_strip->setProperty("currentIndex", index);
    return waitForRest(index, timeoutMs);
}

bool PageStrip::swipe(int index, int durationMs, int timeoutMs)
{
    if (!m_strip || index < 0 || index >= count() || qAbs(index - currentIndex()) != 1)
        return false;
    // To the next page the finger moves to the left.
    const qreal reach = (index > currentIndex() ? -0.4 : 0.4) * m_strip->width();
    // The path is centred on the strip. At a width of 500, a swipe to the next page has a reach of
    // -200 and runs from x = 350 to x = 150.
    const QPointF start
        = m_strip->mapToScene(QPointF(m_strip->width() / 2 - reach / 2, m_strip->height() / 2));
    // Integer division: 200 ms makes 25 moves. Below 8 ms it would give 0, by which the timer's
    // slot would then divide.
    const int steps = qMax(1, durationMs / StepMs);
    sendMouse(m_window, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        ++step;
        const QPointF pos = start + QPointF(reach * step / steps, 0);
        if (step < steps) {
            sendMouse(m_window, QEvent::MouseMove, pos, Qt::LeftButton);
            return;
        }
        // The finger reaches the end point before it lets go there, so the release itself adds no
        // movement.
        sendMouse(m_window, QEvent::MouseMove, pos, Qt::LeftButton);
        sendMouse(m_window, QEvent::MouseButtonRelease, pos, Qt::NoButton);
        loop.quit();
    });
    timer.start(StepMs);
    loop.exec();
    return waitForRest(index, timeoutMs);
}

bool PageStrip::restsOn(int index) const
{
    // Needs a non-null m_strip, which show() and swipe() check before they wait.
    const bool moving = m_strip->property("moving").toBool()
        || m_strip->property("flicking").toBool() || m_strip->property("dragging").toBool();
    auto *current = qvariant_cast<QQuickItem *>(m_strip->property("currentItem"));
    const double contentX = m_strip->property("contentX").toDouble();
    // Not moving is not proof enough: the view must also have scrolled to within half a pixel of
    // the current item.
    return !moving && current && qAbs(current->x() - contentX) < 0.5 && currentIndex() == index;
}

bool PageStrip::waitForRest(int index, int timeoutMs) const
{
    // The strip scrolls for highlightMoveDuration, or as the flick runs out.
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (restsOn(index) || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    // A strip already at rest returns without entering the loop. The loop also ends at the
    // deadline, hence the last check for the result.
    if (!restsOn(index))
        loop.exec();
    return restsOn(index);
}

QString PageStrip::pageName(int index)
{
    static const char *const names[] = { "radar", "chart", "total" };
    return index >= 0 && index < 3 ? QString::fromLatin1(names[index])
                                   : QStringLiteral("page%1").arg(index);
}
