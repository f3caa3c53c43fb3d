// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Desktop integration entry, called once at start-up right after the
// application object exists. Sets the application's version and the
// organisation and application names, which place the settings file in
// $XDG_CONFIG_HOME/kiv/<lower-cased name>.conf.
void kivInit(const char *version, const char *name);
