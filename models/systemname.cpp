#include "systemname.h"

#include <QGeoSatelliteInfo>
#include <QObject>

QString systemName(int systemId)
{
    switch (systemId) {
    case QGeoSatelliteInfo::GPS:
        return QStringLiteral("GPS");
    case QGeoSatelliteInfo::GLONASS:
        return QStringLiteral("GLONASS");
    default:
        return QObject::tr("Other");
    }
}
