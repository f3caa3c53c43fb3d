// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Registers the singletons of the QML module "Satellite" 1.0, in this order:
// SatelliteModel, SatelliteProxyModel, PositioningSystemModel; then the types
// StableRowsModel and RepaintArea. Creates no object.
void registerSatelliteTypes();
