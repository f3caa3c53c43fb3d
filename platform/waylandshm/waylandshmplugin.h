// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtWaylandClient/private/qwaylandclientbufferintegrationplugin_p.h>

// Makes WaylandShmIntegration for the key "kiv-shm".
class WaylandShmPlugin : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QWaylandClientBufferIntegrationFactoryInterface_iid FILE
                      "waylandshm.json")

public:
    // The plug-in keeps no pointer to the object it returns, so freeing it is up to the caller.
    // Two calls give two separate integrations, even when the key is the same.
    QtWaylandClient::QWaylandClientBufferIntegration *create(const QString &key,
                                                             const QStringList &paramList) override;
};
