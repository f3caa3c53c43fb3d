// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scriptedpositioning.h"

#include <QGeoPositionInfoSourceFactory>
#include <QtPlugin>

// The factories Qt Positioning finds as its default sources under QtTest: one
// for positions and one for satellites, each with a name of its own, as two
// real back ends would be, so that a test can tell which one a page shows.
class ScriptedPositionPlugin : public QObject, public QGeoPositionInfoSourceFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.position.sourcefactory/5.0" FILE
                          "scriptedposition.json")
    Q_INTERFACES(QGeoPositionInfoSourceFactory)

public:
    QGeoPositionInfoSource *positionInfoSource(QObject *parent) override
    {
        ScriptedPositioning &control = ScriptedPositioning::instance();
        if (!control.positionSourceAvailable)
            return nullptr;
        auto *source = new ScriptedPositionSource(parent);
        control.positionSource = source;
        return source;
    }

    QGeoSatelliteInfoSource *satelliteInfoSource(QObject *) override { return nullptr; }
    QGeoAreaMonitorSource *areaMonitor(QObject *) override { return nullptr; }
};

#include "scriptedpositionplugin.moc"
