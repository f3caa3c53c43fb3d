// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Display name of a satellite system id (QGeoSatelliteInfo::SatelliteSystem).
QString systemName(int systemId);
