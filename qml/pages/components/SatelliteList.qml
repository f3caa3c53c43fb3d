// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.3
import QtQuick.Controls 2.15
import Satellite 1.0

ListView {
    id: satelliteList

    readonly property real itemHeight: 150 * dpiRatio
    // Translated once, not once a row and report.
    readonly property string satelliteText: qsTr("Satellite") + " "
    readonly property string strengthText: qsTr("Strength:") + " "
    readonly property string inUseText: qsTr("In use:") + " "
    readonly property string yesText: qsTr("yes")
    readonly property string noText: qsTr("no")
    readonly property string typeText: qsTr("Type:") + " "
    readonly property string elevationText: qsTr("Elevation:") + " "
    readonly property string azimuthText: qsTr("Azimuth:") + " "
    // The part of the list on screen, in the list's own coordinates. Rows outside
    // it leave their texts empty: laying out every row's text on every report is
    // most of a report's cost, and only a few rows are ever on screen.
    property real shownTop: 0
    property real shownHeight: implicitHeight
    readonly property int firstShownRow: Math.floor(shownTop / itemHeight)
    readonly property int lastShownRow: Math.floor((shownTop + shownHeight) / itemHeight)

    implicitWidth: 800
    // As tall as all rows: the page's scroll view does the scrolling.
    implicitHeight: itemHeight * count
    interactive: false
    // The satellite model's rows, with rows kept across its resets.
    model: StableRowsModel {
        sourceModel: SatelliteModel
        roles: ["satelliteId", "strength", "inUse", "type", "elevation", "azimuth"]
        // Out of sight, the rows wait and catch up when shown.
        active: satelliteList.visible
    }

    delegate: Rectangle {
        readonly property bool shown: index >= satelliteList.firstShownRow
                                      && index <= satelliteList.lastShownRow

        width: satelliteList.width
        height: satelliteList.itemHeight
        clip: true

        Item {
            id: contentItem

            anchors.fill: parent

            Label {
                id: name

                x: 10 * dpiRatio
                width: parent.width - x - 10 * dpiRatio
                font.pixelSize: 18 * dpiRatio
                fontSizeMode: Text.FixedSize
                verticalAlignment: Text.AlignBottom
                elide: Text.ElideRight
                text: shown ? satelliteList.satelliteText + satelliteId : ""
            }

            Label {
                id: description

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10 * dpiRatio
                anchors.rightMargin: 10 * dpiRatio
                y: name.height + 3 * dpiRatio
                color: "#666"
                font.pixelSize: 15 * dpiRatio
                text: !shown ? ""
                             : satelliteList.strengthText + strength + "\n"
                               + satelliteList.inUseText
                               + (inUse ? satelliteList.yesText : satelliteList.noText) + "\n"
                               + satelliteList.typeText + type + "\n"
                               + satelliteList.elevationText + elevation + "\n"
                               + satelliteList.azimuthText + azimuth + "\n"
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#aaa"
        }
    }
}
