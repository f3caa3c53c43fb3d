// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.3
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Satellite 1.0
// Qualified: the bundle holds compiled documents only, and Qt finds those
// through a directory import only by a qualified name.
import "." as Components

Item {
    id: root

    ScrollView {
        id: scroller

        anchors.fill: parent
        contentWidth: root.width
        contentHeight: layout.implicitHeight
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: layout

            width: scroller.contentWidth
            spacing: 0

            Components.TotalHeader {
                Layout.fillWidth: true
                name: qsTr("Positioning")
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("Backend")
                // A constant property: read once, never re-evaluated.
                description: SatelliteModel.positionBackend
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("Latitude")
                description: SatelliteModel.latitude
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("Longitude")
                description: SatelliteModel.longitude
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("Altitude")
                description: SatelliteModel.altitude
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("Speed")
                description: SatelliteModel.speed
            }

            Button {
                id: copyCoordinatesBtn

                Layout.fillWidth: true
                text: qsTr("Copy coordinates")
                enabled: !isNaN(SatelliteModel.latitude) && !isNaN(SatelliteModel.longitude)
                // Its own text item is not a Label, so the button names itself.
                Accessible.name: text

                contentItem: Text {
                    text: copyCoordinatesBtn.text
                    color: "#ffffff"
                    font.bold: true
                    font.pointSize: 10
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // A plain Text says nothing to a screen reader: it says what a Label would.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                background: Rectangle {
                    implicitHeight: 50
                    color: !copyCoordinatesBtn.enabled ? "#7a7a7a"
                                                       : copyCoordinatesBtn.pressed ? "#1d54ad"
                                                                                    : "#4a7fd4"
                }

                onClicked: SatelliteModel.copyCoordsToClipboard()
            }

            Components.TotalHeader {
                Layout.fillWidth: true
                name: qsTr("Satellite information")
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("Backend")
                // A constant property: read once, never re-evaluated.
                description: SatelliteModel.locationBackend
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("In view")
                description: SatelliteModel.countInView
            }

            Components.TotalElement {
                Layout.fillWidth: true
                name: qsTr("In use")
                description: SatelliteModel.countInUse
            }

            Components.TotalHeader {
                Layout.fillWidth: true
                name: qsTr("Satellites")
            }

            Components.SatelliteList {
                Layout.fillWidth: true
                shownTop: scroller.contentItem.contentY - y
                shownHeight: scroller.height
            }
        }
    }
}
