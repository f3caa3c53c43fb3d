#include "gpsdplugin.h"

#include "gpsdpositionsource.h"
#include "gpsdsatellitesource.h"

QGeoPositionInfoSource *GpsdPlugin::positionInfoSource(QObject *parent)
{
    return new GpsdPositionSource(GpsdServer::fromEnvironment(), parent);
}

QGeoSatelliteInfoSource *GpsdPlugin::satelliteInfoSource(QObject *parent)
{
    return new GpsdSatelliteSource(GpsdServer::fromEnvironment(), parent);
}

QGeoAreaMonitorSource *GpsdPlugin::areaMonitor(QObject *)
{
    return nullptr;
}
