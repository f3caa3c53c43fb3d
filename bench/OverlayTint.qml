// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.9
import QtGraphicalEffects 1.0

// What ColorTint is measured against: ColorOverlay with cached: true over its
// source, and the source shown beneath it where the page asks for that.
ColorOverlay {
    property bool sourceBeneath: false

    cached: true

    Component.onCompleted: {
        if (sourceBeneath && source)
            source.visible = true;
    }
}
