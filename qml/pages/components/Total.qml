import QtQuick 2.3
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Satellite 1.0
import "."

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

            TotalHeader {
                Layout.fillWidth: true
                name: qsTr("Positioning")
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("Backend")
                // A constant property: read once, never re-evaluated.
                description: SatelliteModel.positionBackend
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("Latitude")
                description: SatelliteModel.latitude
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("Longitude")
                description: SatelliteModel.longitude
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("Altitude")
                description: SatelliteModel.altitude
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("Speed")
                description: SatelliteModel.speed
            }

            Button {
                id: copyCoordinatesBtn

                Layout.fillWidth: true
                text: qsTr("Copy coordinates")
                enabled: !isNaN(SatelliteModel.latitude) && !isNaN(SatelliteModel.longitude)

                contentItem: Text {
                    text: copyCoordinatesBtn.text
                    color: "#ffffff"
                    font.bold: true
                    font.pointSize: 10
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                background: Rectangle {
                    implicitHeight: 50
                    color: !copyCoordinatesBtn.enabled ? "#7a7a7a"
                                                       : copyCoordinatesBtn.pressed ? "#1d54ad"
                                                                                    : "#4a7fd4"
                }

                onClicked: SatelliteModel.copyCoordsToClipboard()
            }

            TotalHeader {
                Layout.fillWidth: true
                name: qsTr("Satellite information")
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("Backend")
                // A constant property: read once, never re-evaluated.
                description: SatelliteModel.locationBackend
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("In view")
                description: SatelliteModel.countInView
            }

            TotalElement {
                Layout.fillWidth: true
                name: qsTr("In use")
                description: SatelliteModel.countInUse
            }

            TotalHeader {
                Layout.fillWidth: true
                name: qsTr("Satellites")
            }

            SatelliteList {
                Layout.fillWidth: true
            }
        }
    }
}
