// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libkivframeprobe.so: preloaded into any Qt Quick program (LD_PRELOAD), it
// writes a JSON line for every frame its first Qt Quick window swaps, taken
// at the swap, so that kiv-gps and the bare window are timed by the same
// means from outside.
//
//   KIV_PROBE_OUT=FILE         where the lines go (appended); nothing without it
//   KIV_PROBE_EXIT=first       _exit(0) at the first swap: nothing after it runs or counts
//   KIV_PROBE_RESIZE=WxH       resize the window ...
//   KIV_PROBE_RESIZE_MS=MS     ... this long after the first swap
//   KIV_PROBE_QUIT_MS=MS       quit the application this long after the first swap
//
// A frame: {"frame":N,"ns":MONOTONIC,"mainCpuNs":..,"processCpuNs":..} and, for the
// first, "VmHWM"/"VmRSS" (KiB), "width", "height" and "threaded". A resize:
// {"resize":MONOTONIC,"width":W,"height":H}.

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QtCore/private/qhooks_p.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

int outFd = -1;
clockid_t mainClock;
QThread *mainThread = nullptr;
std::atomic<int> swaps { 0 };
quintptr previousStartup = 0;

long long readClock(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int envInt(const char *name, int fallback)
{
    const char *value = getenv(name);
    return value && *value ? atoi(value) : fallback;
}

// VmHWM and VmRSS of this process, as ,"VmHWM":..,"VmRSS":..
void appendMemory(char *line, size_t size)
{
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char status[4096];
    const ssize_t length = read(fd, status, sizeof status - 1);
    close(fd);
    if (length <= 0)
        return;
    status[length] = 0;
    for (const char *key : { "VmHWM:", "VmRSS:" }) {
        if (const char *at = strstr(status, key)) {
            const size_t used = strlen(line);
            snprintf(line + used, size - used, ",\"%.*s\":%ld", int(strlen(key) - 1), key,
                     strtol(at + strlen(key), nullptr, 10));
        }
    }
}

void writeLine(char *line, size_t size)
{
    const size_t used = strlen(line);
    snprintf(line + used, size - used, "}\n");
    if (write(outFd, line, strlen(line)) < 0)
        return;
}

void afterFirstFrame(QQuickWindow *window)
{
    const int resizeMs = envInt("KIV_PROBE_RESIZE_MS", -1);
    int width = 0;
    int height = 0;
    if (const char *size = getenv("KIV_PROBE_RESIZE"))
        sscanf(size, "%dx%d", &width, &height);
    if (resizeMs >= 0 && width > 0 && height > 0) {
        QTimer::singleShot(resizeMs, Qt::PreciseTimer, window, [window, width, height] {
            char line[256];
            snprintf(line, sizeof line, "{\"resize\":%lld,\"width\":%d,\"height\":%d",
                     readClock(CLOCK_MONOTONIC), width, height);
            writeLine(line, sizeof line);
            window->resize(width, height);
        });
    }
    const int quitMs = envInt("KIV_PROBE_QUIT_MS", -1);
    if (quitMs >= 0)
        QTimer::singleShot(quitMs, Qt::PreciseTimer, qApp, &QCoreApplication::quit);
}

void onSwap(QQuickWindow *window)
{
    const long long mainCpu = readClock(mainClock);
    const long long processCpu = readClock(CLOCK_PROCESS_CPUTIME_ID);
    const long long now = readClock(CLOCK_MONOTONIC);
    const int frame = swaps.fetch_add(1);
    char line[512];
    snprintf(line, sizeof line,
             "{\"frame\":%d,\"ns\":%lld,\"mainCpuNs\":%lld,\"processCpuNs\":%lld", frame, now,
             mainCpu, processCpu);
    if (frame == 0) {
        appendMemory(line, sizeof line);
        const size_t used = strlen(line);
        snprintf(line + used, sizeof line - used, ",\"width\":%d,\"height\":%d,\"threaded\":%s",
                 window->width(), window->height(),
                 QThread::currentThread() != mainThread ? "true" : "false");
    }
    writeLine(line, sizeof line);
    if (frame != 0)
        return;
    const char *exitAt = getenv("KIV_PROBE_EXIT");
    if (exitAt && strcmp(exitAt, "first") == 0)
        _exit(0);
    QMetaObject::invokeMethod(
        window, [window] { afterFirstFrame(window); }, Qt::QueuedConnection);
}

// Sees every event of the main thread until the first Qt Quick window gets one;
// a window's first event (its surface being created) comes before its first frame.
class WindowCatcher : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(event)
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window, [window] { onSwap(window); },
                Qt::DirectConnection);
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

void onStartup()
{
    mainThread = QThread::currentThread();
    pthread_getcpuclockid(pthread_self(), &mainClock);
    qApp->installEventFilter(new WindowCatcher);
    if (previousStartup)
        reinterpret_cast<QHooks::StartupCallback>(previousStartup)();
}

__attribute__((constructor)) void install()
{
    const char *path = getenv("KIV_PROBE_OUT");
    if (!path || !*path)
        return;
    outFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outFd < 0)
        return;
    previousStartup = qtHookData[QHooks::Startup];
    qtHookData[QHooks::Startup] = reinterpret_cast<quintptr>(&onStartup);
}

} // namespace
