// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.3
import QtQuick.Window 2.2
import "../qml/pages/components" as Components

// Stands in for the main page: a page-sized window with dpiRatio in scope.
Window {
    id: root

    property int dpiRatio: 1

    width: 500
    height: 470
    visible: true

    Components.Radar {
        id: page

        width: root.width
        height: root.height
    }
}
