// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small helpers shared by the tests of the live satellite data.

#include "messagecatcher.h"
#include "scriptedpositioning.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QVector>

#include <initializer_list>
#include <utility>

// The settings file the model reads; kivInit() must have named the application.
inline QString settingsPath()
{
    return QSettings().fileName();
}

// Replaces the whole settings file by the given keys (none: no file at all).
inline void writeSettings(std::initializer_list<std::pair<QString, QVariant>> values = {})
{
    {
        QSettings settings;
        settings.clear();
        for (const auto &value : values)
            settings.setValue(value.first, value.second);
    }
    if (values.size() == 0)
        QFile::remove(settingsPath());
}

// Milliseconds (on the scripted clock) of every call of one kind on one source.
inline QVector<qint64> callTimes(const QString &source, const QString &what)
{
    QVector<qint64> times;
    const auto calls = ScriptedPositioning::instance().callsOf(source, what);
    for (const auto &call : calls)
        times.append(call.msecs);
    return times;
}

inline int callCount(const QString &source, const QString &what)
{
    return ScriptedPositioning::instance().callsOf(source, what).size();
}

// Both sources together: how often they were started or stopped.
inline int startCount()
{
    return callCount(QStringLiteral("satellite"), QStringLiteral("startUpdates"))
        + callCount(QStringLiteral("position"), QStringLiteral("startUpdates"));
}

inline int stopCount()
{
    return callCount(QStringLiteral("satellite"), QStringLiteral("stopUpdates"))
        + callCount(QStringLiteral("position"), QStringLiteral("stopUpdates"));
}

// Timer tolerances: QTimer may fire 5 % early for long intervals, and ctest
// runs many tests at once, so allow little early and much late.
constexpr qint64 EarlyTolerance = 300;
constexpr qint64 LateTolerance = 1500;

#define KIV_COMPARE_DELAY(actual, expected)                                                        \
    do {                                                                                           \
        const qint64 kivActual = (actual);                                                         \
        const qint64 kivExpected = (expected);                                                     \
        if (kivActual < kivExpected - EarlyTolerance || kivActual > kivExpected + LateTolerance)   \
            QFAIL(qPrintable(QStringLiteral("delay %1 ms, expected about %2 ms")                   \
                                 .arg(kivActual)                                                   \
                                 .arg(kivExpected)));                                              \
        qInfo("delay %lld ms (expected %lld)", kivActual, kivExpected);                            \
    } while (false)
