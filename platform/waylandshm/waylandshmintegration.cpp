// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waylandshmintegration.h"

#include <QtWaylandClient/private/qwaylandshmwindow_p.h>

void WaylandShmIntegration::initialize(QtWaylandClient::QWaylandDisplay *display)
{
    m_display = display;
}

bool WaylandShmIntegration::supportsWindowDecoration() const
{
    return true;
}

QtWaylandClient::QWaylandWindow *WaylandShmIntegration::createEglWindow(QWindow *window)
{
    // Only an OpenGL window asks, and the program makes none under the software
    // renderer; should one come, it gets memory it can at least be shown with.
    return new QtWaylandClient::QWaylandShmWindow(window, m_display);
}

QPlatformOpenGLContext *
WaylandShmIntegration::createPlatformOpenGLContext(const QSurfaceFormat &,
                                                   QPlatformOpenGLContext *) const
{
    return nullptr;
}
