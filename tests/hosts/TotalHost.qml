// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.3
import QtQuick.Window 2.2
import "../qml/pages/components" as Components

// Stands in for the main page: a page-sized window with dpiRatio in scope,
// plus loose rows for the value rule.
Window {
    id: root

    property int dpiRatio: 1

    width: 500
    height: 470
    visible: true

    Components.Total {
        id: page

        anchors.fill: parent
    }

    // Shown, for their texts follow their values only then, but not seen over the page.
    Components.TotalElement {
        id: unbound

        opacity: 0
        name: "Unbound"
    }

    Components.TotalElement {
        id: emptyDescription

        opacity: 0
        name: "Empty"
        description: ""
    }
}
