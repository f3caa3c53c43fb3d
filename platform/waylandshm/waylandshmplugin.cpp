// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waylandshmplugin.h"

#include "waylandshmintegration.h"

// Ignores the key and the parameters; the new integration has no display until its initialize() is
// called.
QtWaylandClient::QWaylandClientBufferIntegration *WaylandShmPlugin::create(const QString &,
                                                                           const QStringList &)
{
    return new WaylandShmIntegration;
}
