// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtWaylandClient/private/qwaylandclientbufferintegration_p.h>

// Windows of the software renderer only: Qt makes them shared-memory windows
// and draws their decorations into the same buffers. There is no OpenGL.
class WaylandShmIntegration : public QtWaylandClient::QWaylandClientBufferIntegration
{
public:
    void initialize(QtWaylandClient::QWaylandDisplay *display) override;
    bool supportsWindowDecoration() const override;
    QtWaylandClient::QWaylandWindow *createEglWindow(QWindow *window) override;
    QPlatformOpenGLContext *
    createPlatformOpenGLContext(const QSurfaceFormat &format,
                                QPlatformOpenGLContext *share) const override;

private:
    QtWaylandClient::QWaylandDisplay *m_display = nullptr;
};
