#pragma once

#include <QString>

// Display name of a satellite system id (QGeoSatelliteInfo::SatelliteSystem).
QString systemName(int systemId);
