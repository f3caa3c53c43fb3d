// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "threadclocks.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Takes snapshots of CPU time in nanoseconds, whose difference is the cost of an interval. Process
// and main thread are read from POSIX clocks; render and rasteriser threads are found by name
// under /proc/self/task and their run times added up. start() and stop() read these in opposite
// order, which keeps the walk through /proc out of the process and main thread figures. Subtract
// the earlier snapshot from the later one.
qint64 readClock(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A small /proc file into `buffer`, NUL-terminated; its length, or -1.
ssize_t readSmallFile(const char *path, char *buffer, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t length = read(fd, buffer, size - 1);
    close(fd);
    // A failed or empty read leaves an empty string, never stale text from the previous file.
    buffer[length > 0 ? length : 0] = '\0';
    return length;
}

// /proc/self/task/<task>/<file> into path; false when it does not fit.
bool taskPath(char *path, size_t size, const char *task, const char *file)
{
    // snprintf() returns the length it needed without the NUL: in 64 bytes, 63 characters fit and
    // 64 do not.
    return snprintf(path, size, "/proc/self/task/%s/%s", task, file) < int(size);
}

// The render and rasteriser threads' run time, in ns, from the scheduler's
// per-thread statistics. Plain POSIX: this runs between two clock readings.
void addThreadGroups(ThreadClocks &clocks)
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    char path[64];
    char text[64];
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // A thread can end after readdir() has listed it; its files are then gone and it is
        // skipped.
        if (!taskPath(path, sizeof path, entry->d_name, "comm")
            || readSmallFile(path, text, sizeof text) <= 0)
            continue;
        // Linux keeps only 15 characters of a thread's name, so the longer name arrives cut off.
        qint64 *group = nullptr;
        // OpenGL's render thread, or the software renderer's ("QSGSoftwareRenderThread").
        if (strncmp(text, "QSGRenderThread", 15) == 0 || strncmp(text, "QSGSoftwareRend", 15) == 0)
            group = &clocks.render;
        else if (strncmp(text, "llvmpipe-", 9) == 0)
            group = &clocks.rasterisers;
        if (!group)
            continue;
        // The first field is the time spent running; strtoll() stops at the space after it.
        if (taskPath(path, sizeof path, entry->d_name, "schedstat")
            && readSmallFile(path, text, sizeof text) > 0)
            *group += strtoll(text, nullptr, 10);
    }
    closedir(tasks);
}

} // namespace

ThreadClocks ThreadClocks::start()
{
    ThreadClocks clocks;
    addThreadGroups(clocks);
    clocks.process = readClock(CLOCK_PROCESS_CPUTIME_ID);
    clocks.main = readClock(CLOCK_THREAD_CPUTIME_ID);
    return clocks;
}

ThreadClocks ThreadClocks::stop()
{
    ThreadClocks clocks;
    clocks.main = readClock(CLOCK_THREAD_CPUTIME_ID);
    clocks.process = readClock(CLOCK_PROCESS_CPUTIME_ID);
    addThreadGroups(clocks);
    return clocks;
}

ThreadClocks ThreadClocks::operator-(const ThreadClocks &other) const
{
    // The values must follow the order in which the members are declared.
    return { process - other.process, main - other.main, render - other.render,
             rasterisers - other.rasterisers };
}

QJsonObject ThreadClocks::toJson() const
{
    // A double holds whole nanoseconds exactly up to 2^53, about 104 days.
    return { { QStringLiteral("process"), double(process) },
             { QStringLiteral("main"), double(main) },
             { QStringLiteral("render"), double(render) },
             { QStringLiteral("rasterisers"), double(rasterisers) },
             { QStringLiteral("other"), double(process - main - render - rasterisers) } };
}
