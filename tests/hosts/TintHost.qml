// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.3
import QtQuick.Window 2.2
import QtGraphicalEffects 1.0
import Satellite 1.0

// The same icon twice on the radar's green: on the left an Image under a
// ColorOverlay, on the right a ColorTint drawing both.
Window {
    id: root

    property color tint: "blue"
    property real iconOpacity: 1
    property bool beneath: true
    property real offset: 0

    width: 200
    height: 60
    visible: true
    color: "#55ff55"

    Item {
        x: 10 + root.offset
        y: 10 + root.offset
        width: 30
        height: 30
        opacity: root.iconOpacity

        Image {
            id: overlaid

            anchors.fill: parent
            visible: root.beneath
            source: "qrc:/qml/images/gps-satellite.png"
        }

        ColorOverlay {
            anchors.fill: overlaid
            source: overlaid
            color: root.tint
        }
    }

    Item {
        x: 110 + root.offset
        y: 10 + root.offset
        width: 30
        height: 30
        opacity: root.iconOpacity

        Image {
            id: tinted

            anchors.fill: parent
            visible: false
            source: "qrc:/qml/images/gps-satellite.png"
        }

        ColorTint {
            objectName: "tint"
            anchors.fill: tinted
            source: tinted
            sourceBeneath: root.beneath
            color: root.tint
        }
    }
}
