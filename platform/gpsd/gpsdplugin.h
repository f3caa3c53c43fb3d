#pragma once

#include <QGeoPositionInfoSourceFactory>
#include <QObject>

// Qt Positioning's entry to gpsd: one satellite and one position source, each
// with its own watch on the server that GPSD_SERVER names.
class GpsdPlugin : public QObject, public QGeoPositionInfoSourceFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.position.sourcefactory/5.0" FILE "gpsd.json")
    Q_INTERFACES(QGeoPositionInfoSourceFactory)

public:
    QGeoPositionInfoSource *positionInfoSource(QObject *parent) override;
    QGeoSatelliteInfoSource *satelliteInfoSource(QObject *parent) override;
    QGeoAreaMonitorSource *areaMonitor(QObject *parent) override;
};
