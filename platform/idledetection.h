// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether KIdleTime can tell when the user is idle here. On Wayland that
// takes a compositor with an idle protocol (ext-idle-notify or KDE's
// org_kde_kwin_idle): elsewhere KIdleTime finds no plug-in, prints so, and
// reports nothing. Other platforms are left to KIdleTime. Asks the
// compositor once, over a connection of its own.
bool idleDetectionOffered();
