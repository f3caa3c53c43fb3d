// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scriptedpositioning.h"

#include <QGeoPositionInfoSourceFactory>
#include <QtPlugin>

// The satellites' half of the scripted plug-ins (scriptedpositionplugin.cpp).
class ScriptedSatellitePlugin : public QObject, public QGeoPositionInfoSourceFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.position.sourcefactory/5.0" FILE
                          "scriptedsatellites.json")
    Q_INTERFACES(QGeoPositionInfoSourceFactory)

public:
    // Null tells Qt Positioning that this factory has no position source to offer.
    QGeoPositionInfoSource *positionInfoSource(QObject *) override { return nullptr; }

    QGeoSatelliteInfoSource *satelliteInfoSource(QObject *parent) override
    {
        ScriptedPositioning &control = ScriptedPositioning::instance();
        // Read only when a source is requested, so clearing the flag later leaves an existing
        // source working.
        if (!control.satelliteSourceAvailable)
            return nullptr;
        auto *source = new ScriptedSatelliteSource(parent);
        // The control merely watches the source, whose lifetime follows its parent. A second
        // source replaces the first here, and the emit functions then reach only the newer one.
        control.satelliteSource = source;
        return source;
    }

    QGeoAreaMonitorSource *areaMonitor(QObject *) override { return nullptr; }
};

#include "scriptedsatelliteplugin.moc"
