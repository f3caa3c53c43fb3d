// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtPlugin>

// Linking this library is enough to make the scripted plug-ins known to Qt.
Q_IMPORT_PLUGIN(ScriptedPositionPlugin)
Q_IMPORT_PLUGIN(ScriptedSatellitePlugin)
