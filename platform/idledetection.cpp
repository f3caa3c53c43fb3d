// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "idledetection.h"

#include <QGuiApplication>

#include <cstring>

#include <wayland-client.h>

namespace {

// The flag behind data is only ever set, so one match is enough, in whatever order the globals
// arrive.
void addGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    // The protocols KIdleTime's Wayland plug-in speaks.
    if (std::strcmp(interface, "ext_idle_notifier_v1") == 0
        || std::strcmp(interface, "org_kde_kwin_idle") == 0)
        *static_cast<bool *>(data) = true;
}

// libwayland aborts on an event whose listener entry is null, so this one must exist.
void removeGlobal(void *, wl_registry *, uint32_t) { }

bool compositorOffersIdleProtocol()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    wl_registry *registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = { addGlobal, removeGlobal };
    wl_registry_add_listener(registry, &listener, &offered);
    // Blocks until the compositor has answered, by which time addGlobal() has seen the globals on
    // offer; without it offered would still be false.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

bool idleDetectionOffered()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return true;
    // The first answer is kept until the program exits.
    static const bool offered = compositorOffersIdleProtocol();
    return offered;
}
