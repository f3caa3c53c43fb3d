// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "frameprobe.h"

#include "callgrindmacros.h"

#include <QEventLoop>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <pthread.h>

namespace {

// Reads clocks at each frame swap and lets the main thread wait for frames. onSwap(), which may
// run in the render thread, stores its readings in atomics, then raises the frame count, then
// queues swapped(); the waits run a nested event loop and judge by that count. Two mutexes guard
// the label and the recorded times, which both threads touch.
qint64 readClock(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

FrameProbe::FrameProbe(QQuickWindow *window, QObject *parent)
    : QObject(parent)
    , m_mainThread(QThread::currentThread())
{
    // Keeps the constructing thread's CPU clock, so that onSwap() can read it from another thread.
    pthread_getcpuclockid(pthread_self(), &m_mainClock);
    // Direct: runs in the render thread when the render loop is threaded.
    connect(window, &QQuickWindow::frameSwapped, this, &FrameProbe::onSwap, Qt::DirectConnection);
}

FrameProbe::Frame FrameProbe::lastFrame() const
{
    return { m_lastMonotonic.load(), m_lastMainCpu.load(), m_lastProcessCpu.load() };
}

void FrameProbe::onSwap()
{
    m_lastMainCpu.store(readClock(m_mainClock));
    m_lastProcessCpu.store(readClock(CLOCK_PROCESS_CPUTIME_ID));
    m_lastMonotonic.store(monotonicNs());
    m_threaded.store(QThread::currentThread() != m_mainThread);
    if (m_recording.load()) {
        QMutexLocker locker(&m_recordMutex);
        m_recorded.append(m_lastMonotonic.load());
    }
    // Counted after the readings are stored, so whoever sees the new count finds this frame's
    // times or later ones.
    m_frames.fetch_add(1);
    if (m_dumpFrames.load()) {
        QByteArray label;
        {
            // The swap empties m_nextLabel, so a label names one frame; later ones get "-".
            QMutexLocker locker(&m_labelMutex);
            label.swap(m_nextLabel);
        }
        CALLGRIND_DUMP_STATS_AT(
            ("frame " + (label.isEmpty() ? QByteArray("-") : label)).constData());
    }
    QMetaObject::invokeMethod(this, &FrameProbe::swapped, Qt::QueuedConnection);
}

void FrameProbe::labelNextFrame(const QByteArray &label)
{
    QMutexLocker locker(&m_labelMutex);
    m_nextLabel = label;
}

void FrameProbe::startRecording()
{
    QMutexLocker locker(&m_recordMutex);
    m_recorded.clear();
    m_recording.store(true);
}

QVector<qint64> FrameProbe::takeRecording()
{
    QMutexLocker locker(&m_recordMutex);
    m_recording.store(false);
    QVector<qint64> recorded;
    recorded.swap(m_recorded);
    return recorded;
}

bool FrameProbe::waitForFrame(int after, int timeoutMs)
{
    // A frame may have come before the call; waiting for its signal could then last until the
    // timeout.
    if (frames() > after)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &FrameProbe::swapped, &loop, [&] {
        // A queued signal can belong to an earlier swap, so the count decides.
        if (frames() > after)
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    return frames() > after;
}

bool FrameProbe::waitForQuiet(int quietMs, int timeoutMs)
{
    const qint64 deadline = monotonicNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        const int before = frames();
        // The deadline is checked only after a frame, so a quiet period already begun runs to its
        // end, up to quietMs past the deadline.
        if (!waitForFrame(before, quietMs))
            return true;
        if (monotonicNs() > deadline)
            return false;
    }
}

qint64 FrameProbe::mainThreadCpuNs() const
{
    return readClock(m_mainClock);
}

qint64 FrameProbe::monotonicNs()
{
    return readClock(CLOCK_MONOTONIC);
}
