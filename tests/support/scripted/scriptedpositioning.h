// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QGeoSatelliteInfoSource>
#include <QPointer>
#include <QVector>

class ScriptedSatelliteSource;
class ScriptedPositionSource;

// Test control of the scripted positioning plug-in: which sources exist, the
// calls the model made on them, and reports to emit.
class ScriptedPositioning
{
public:
    struct Call
    {
        QString source; // "satellite" or "position"
        QString what; // "setUpdateInterval", "startUpdates", "stopUpdates", "requestUpdate"
        int argument = 0;
        qint64 msecs = 0; // since the clock was last reset
    };

    static ScriptedPositioning &instance();

    // Set before the model is constructed.
    bool satelliteSourceAvailable = true;
    bool positionSourceAvailable = true;
    // When not NoError, the satellite source fails with this error right after
    // every startUpdates(), like a receiver that is gone for good.
    QGeoSatelliteInfoSource::Error errorOnStart = QGeoSatelliteInfoSource::NoError;

    QPointer<ScriptedSatelliteSource> satelliteSource;
    QPointer<ScriptedPositionSource> positionSource;

    QVector<Call> calls;
    QElapsedTimer clock;

    void record(const QString &source, const QString &what, int argument = 0);
    void reset(); // clears the calls and restarts the clock
    QVector<Call> callsOf(const QString &source, const QString &what) const;

    // Convenience emitters; they do nothing when the source does not exist.
    void emitInView(const QList<QGeoSatelliteInfo> &infos);
    void emitInUse(const QList<QGeoSatelliteInfo> &infos);
    void emitPosition(const QGeoPositionInfo &info);
    void emitError(QGeoSatelliteInfoSource::Error error);

private:
    ScriptedPositioning();
};

class ScriptedSatelliteSource : public QGeoSatelliteInfoSource
{
    Q_OBJECT

public:
    explicit ScriptedSatelliteSource(QObject *parent);

    void setUpdateInterval(int msec) override;
    int minimumUpdateInterval() const override;
    Error error() const override;

    void sendInView(const QList<QGeoSatelliteInfo> &infos);
    void sendInUse(const QList<QGeoSatelliteInfo> &infos);
    void sendError(Error error);

public slots:
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate(int timeout = 0) override;

private:
    Error m_error = NoError;
};

class ScriptedPositionSource : public QGeoPositionInfoSource
{
    Q_OBJECT

public:
    explicit ScriptedPositionSource(QObject *parent);

    void setUpdateInterval(int msec) override;
    QGeoPositionInfo lastKnownPosition(bool fromSatellitePositioningMethodsOnly
                                       = false) const override;
    PositioningMethods supportedPositioningMethods() const override;
    int minimumUpdateInterval() const override;
    Error error() const override;

    void sendPosition(const QGeoPositionInfo &info);

public slots:
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate(int timeout = 0) override;

private:
    QGeoPositionInfo m_last;
};

// Helpers to build reports.
QGeoSatelliteInfo scriptedSatellite(int id, int strength,
                                    QGeoSatelliteInfo::SatelliteSystem system
                                    = QGeoSatelliteInfo::GPS,
                                    double elevation = qQNaN(), double azimuth = qQNaN());
// A sky of `count` satellites spread round the rings: one in five GPS, one in
// ten of no known system and the rest GLONASS (105 of 150, so that its count
// runs to three digits); every other one in use.
QList<QGeoSatelliteInfo> scriptedSky(int count);
QList<QGeoSatelliteInfo> scriptedInUse(const QList<QGeoSatelliteInfo> &sky);
