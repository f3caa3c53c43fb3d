// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QVector>

#include <atomic>
#include <ctime>

class QQuickWindow;

// Watches a window's frames from the thread that swaps them. At each swap it
// reads the clock and the CPU clocks of the main thread and of the process, so
// a measurement ends at the swap itself, not when the main thread later hears
// of it.
class FrameProbe : public QObject
{
    Q_OBJECT

public:
    struct Frame
    {
        qint64 monotonicNs = 0;
        qint64 mainCpuNs = 0;
        qint64 processCpuNs = 0; // all threads
    };

    // Construct on the main thread.
    explicit FrameProbe(QQuickWindow *window, QObject *parent = nullptr);

    int frames() const { return m_frames.load(); }
    Frame lastFrame() const;
    // Whether the last swap happened outside the main thread.
    bool threadedRenderLoop() const { return m_threaded.load(); }

    // Runs the event loop until more than `after` frames were swapped.
    bool waitForFrame(int after, int timeoutMs);
    // Runs the event loop until no frame came for quietMs, at most timeoutMs.
    bool waitForQuiet(int quietMs, int timeoutMs);

    qint64 mainThreadCpuNs() const;
    static qint64 monotonicNs();

    // Under callgrind: the swapping thread dumps its counts at every swap, so
    // each dump holds one frame; the next one is named "frame " + label.
    void setDumpFrames(bool dump) { m_dumpFrames.store(dump); }
    void labelNextFrame(const QByteArray &label);

    // The monotonic time of every swap from startRecording() on; for frame
    // pacing, where a wait on the main thread would be part of what it sees.
    void startRecording();
    QVector<qint64> takeRecording();

signals:
    void swapped(); // queued to the probe's thread after each swap

private:
    void onSwap();

    clockid_t m_mainClock;
    void *m_mainThread;
    std::atomic<int> m_frames { 0 };
    std::atomic<qint64> m_lastMonotonic { 0 };
    std::atomic<qint64> m_lastMainCpu { 0 };
    std::atomic<qint64> m_lastProcessCpu { 0 };
    std::atomic<bool> m_threaded { false };
    std::atomic<bool> m_dumpFrames { false };
    QMutex m_labelMutex;
    QByteArray m_nextLabel;
    std::atomic<bool> m_recording { false };
    QMutex m_recordMutex;
    QVector<qint64> m_recorded;
};
