// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scriptedpositioning.h"

#include <QTimer>

// Holds one shared control object through which a test steers and observes scripted position and
// satellite sources. The sources look it up themselves and log the interval, start, stop and
// one-shot requests made on them, while reports travel the other way: the emit functions forward
// to the live source, which raises the matching Qt signal. Nothing is reported on a timer of its
// own, apart from the error a test may have set to follow a start. The free functions at the end
// build repeatable satellites for those reports.
ScriptedPositioning &ScriptedPositioning::instance()
{
    static ScriptedPositioning positioning;
    return positioning;
}

ScriptedPositioning::ScriptedPositioning()
{
    // record() reads elapsed(), which is undefined on a timer that was never started, so the clock
    // runs from construction.
    clock.start();
}

void ScriptedPositioning::record(const QString &source, const QString &what, int argument)
{
    calls.append({ source, what, argument, clock.elapsed() });
}

void ScriptedPositioning::reset()
{
    // Only the log and the clock start afresh. The availability flags, errorOnStart and the source
    // pointers carry over to whatever runs next.
    calls.clear();
    clock.restart();
}

QVector<ScriptedPositioning::Call> ScriptedPositioning::callsOf(const QString &source,
                                                                const QString &what) const
{
    QVector<Call> result;
    for (const Call &call : calls) {
        if (call.source == source && call.what == what)
            result.append(call);
    }
    return result;
}

void ScriptedPositioning::emitInView(const QList<QGeoSatelliteInfo> &infos)
{
    // The QPointer turns null once the source is destroyed, so a late report is dropped rather
    // than sent to a dangling object.
    if (satelliteSource)
        satelliteSource->sendInView(infos);
}

void ScriptedPositioning::emitInUse(const QList<QGeoSatelliteInfo> &infos)
{
    if (satelliteSource)
        satelliteSource->sendInUse(infos);
}

void ScriptedPositioning::emitPosition(const QGeoPositionInfo &info)
{
    if (positionSource)
        positionSource->sendPosition(info);
}

void ScriptedPositioning::emitError(QGeoSatelliteInfoSource::Error error)
{
    if (satelliteSource)
        satelliteSource->sendError(error);
}

ScriptedSatelliteSource::ScriptedSatelliteSource(QObject *parent)
    : QGeoSatelliteInfoSource(parent)
{
}

void ScriptedSatelliteSource::setUpdateInterval(int msec)
{
    // The base class keeps the value that updateInterval() returns, so an override that only
    // recorded the call would lose it.
    QGeoSatelliteInfoSource::setUpdateInterval(msec);
    ScriptedPositioning::instance().record(QStringLiteral("satellite"),
                                           QStringLiteral("setUpdateInterval"), msec);
}

int ScriptedSatelliteSource::minimumUpdateInterval() const
{
    return 0;
}

QGeoSatelliteInfoSource::Error ScriptedSatelliteSource::error() const
{
    return m_error;
}

void ScriptedSatelliteSource::sendInView(const QList<QGeoSatelliteInfo> &infos)
{
    emit satellitesInViewUpdated(infos);
}

void ScriptedSatelliteSource::sendInUse(const QList<QGeoSatelliteInfo> &infos)
{
    emit satellitesInUseUpdated(infos);
}

void ScriptedSatelliteSource::sendError(Error error)
{
    // Stored before the signal, so a slot that calls error() already reads the new value. It stays
    // until the next sendError(); a restart does not clear it.
    m_error = error;
    // Qualified because the error() getter declared in this class hides the base class signal of
    // the same name.
    emit QGeoSatelliteInfoSource::error(error);
}

void ScriptedSatelliteSource::startUpdates()
{
    ScriptedPositioning &control = ScriptedPositioning::instance();
    control.record(QStringLiteral("satellite"), QStringLiteral("startUpdates"));
    // Copied now, so changing errorOnStart before the timer fires does not alter this failure.
    const Error failure = control.errorOnStart;
    // The zero timer lets startUpdates() return before the error arrives from the event loop. With
    // this as context, the call is cancelled if the source dies first.
    if (failure != NoError)
        QTimer::singleShot(0, this, [this, failure] { sendError(failure); });
}

void ScriptedSatelliteSource::stopUpdates()
{
    ScriptedPositioning::instance().record(QStringLiteral("satellite"),
                                           QStringLiteral("stopUpdates"));
}

void ScriptedSatelliteSource::requestUpdate(int timeout)
{
    // No answer or timeout follows by itself; the test has to emit one.
    ScriptedPositioning::instance().record(QStringLiteral("satellite"),
                                           QStringLiteral("requestUpdate"), timeout);
}

ScriptedPositionSource::ScriptedPositionSource(QObject *parent)
    : QGeoPositionInfoSource(parent)
{
}

void ScriptedPositionSource::setUpdateInterval(int msec)
{
    QGeoPositionInfoSource::setUpdateInterval(msec);
    ScriptedPositioning::instance().record(QStringLiteral("position"),
                                           QStringLiteral("setUpdateInterval"), msec);
}

QGeoPositionInfo ScriptedPositionSource::lastKnownPosition(bool) const
{
    // Invalid until the first sendPosition(); the satellite-only flag makes no difference.
    return m_last;
}

QGeoPositionInfoSource::PositioningMethods
ScriptedPositionSource::supportedPositioningMethods() const
{
    return SatellitePositioningMethods;
}

int ScriptedPositionSource::minimumUpdateInterval() const
{
    return 0;
}

QGeoPositionInfoSource::Error ScriptedPositionSource::error() const
{
    return NoError;
}

void ScriptedPositionSource::sendPosition(const QGeoPositionInfo &info)
{
    m_last = info;
    emit positionUpdated(info);
}

void ScriptedPositionSource::startUpdates()
{
    ScriptedPositioning::instance().record(QStringLiteral("position"),
                                           QStringLiteral("startUpdates"));
}

void ScriptedPositionSource::stopUpdates()
{
    ScriptedPositioning::instance().record(QStringLiteral("position"),
                                           QStringLiteral("stopUpdates"));
}

void ScriptedPositionSource::requestUpdate(int timeout)
{
    ScriptedPositioning::instance().record(QStringLiteral("position"),
                                           QStringLiteral("requestUpdate"), timeout);
}

QGeoSatelliteInfo scriptedSatellite(int id, int strength, QGeoSatelliteInfo::SatelliteSystem system,
                                    double elevation, double azimuth)
{
    QGeoSatelliteInfo info;
    info.setSatelliteIdentifier(id);
    info.setSignalStrength(strength);
    info.setSatelliteSystem(system);
    // NaN means not known: the attribute stays unset, so hasAttribute() is false instead of the
    // value being NaN.
    if (!qIsNaN(elevation))
        info.setAttribute(QGeoSatelliteInfo::Elevation, elevation);
    if (!qIsNaN(azimuth))
        info.setAttribute(QGeoSatelliteInfo::Azimuth, azimuth);
    return info;
}

QList<QGeoSatelliteInfo> scriptedSky(int count)
{
    QList<QGeoSatelliteInfo> sky;
    for (int i = 0; i < count; ++i) {
        // The two tests below cannot overlap, as a multiple of 5 never ends in 9. Of ten
        // satellites, indexes 0 and 5 are GPS, 9 is Undefined and seven stay GLONASS.
        QGeoSatelliteInfo::SatelliteSystem system = QGeoSatelliteInfo::GLONASS;
        if (i % 5 == 0)
            system = QGeoSatelliteInfo::GPS;
        else if (i % 10 == 9)
            system = QGeoSatelliteInfo::Undefined;
        // The remainders keep strength in 5 to 94, elevation in 10 to 89 and azimuth in 0 to 359.
        // Index 3 gives identifier 4, strength 5 + 111 % 90 = 26, elevation 49 and azimuth 141.
        sky << scriptedSatellite(i + 1, 5 + (i * 37) % 90, system, 10 + (i * 13) % 80,
                                 (i * 47) % 360);
    }
    return sky;
}

QList<QGeoSatelliteInfo> scriptedInUse(const QList<QGeoSatelliteInfo> &sky)
{
    QList<QGeoSatelliteInfo> inUse;
    // Starts with the first, so an odd count rounds up: five satellites give identifiers 1, 3 and
    // 5.
    for (int i = 0; i < sky.size(); i += 2)
        inUse << sky.at(i);
    return inUse;
}
