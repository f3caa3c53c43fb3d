import QtQuick 2.3
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.0
import QtQuick.Layouts 1.15
import Satellite 1.0

Item {
    id: root

    readonly property bool landscapeMode: width > height

    // Shows one notice over the radar; a newer one replaces it.
    function showMessagePage(msg) {
        errorTitle.text = msg.title;
        errorMessage.text = msg.message;
        errorNotice.visible = true;
        errorTimer.restart();
    }

    Rectangle {
        id: legendRec

        x: 0
        y: root.landscapeMode ? 0 : root.height - root.height / 6
        width: root.landscapeMode ? root.width / 6 : root.width
        height: root.landscapeMode ? root.height : root.height / 6

        GridLayout {
            id: legendGridLayout

            readonly property int systemCount: PositioningSystemModel.rowCount()

            anchors.fill: parent
            columns: root.landscapeMode ? 1 : 3
            rows: root.landscapeMode ? 1 + systemCount : 2 + Math.floor(systemCount / 3)

            Label {
                id: dataLabel

                Layout.row: 0
                Layout.column: 0
                Layout.rowSpan: 1
                Layout.columnSpan: legendGridLayout.columns
                Layout.fillWidth: true
                Layout.maximumWidth: legendRec.width
                // In a narrow legend the text shrinks rather than running under the radar.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 7
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: qsTr("In view:") + " " + SatelliteModel.countInView
                      + (root.landscapeMode ? "\n" : "\t\t")
                      + " " + qsTr("In use:") + " " + SatelliteModel.countInUse
            }

            Repeater {
                id: legendRepeater

                model: PositioningSystemModel

                Row {
                    // One column in landscape, three in portrait; keyed to the grid's
                    // own column count so that no cell ever lies outside the grid.
                    Layout.row: 1 + Math.floor(index / legendGridLayout.columns)
                    Layout.column: index % legendGridLayout.columns
                    Layout.rowSpan: 1
                    Layout.columnSpan: 1

                    Item {
                        id: space

                        width: 10
                        height: 30 * dpiRatio
                    }

                    Item {
                        width: 30 * dpiRatio
                        height: width

                        // Drawn by the tint beneath its overlay, as on the radar.
                        Image {
                            id: legendSatelliteImage

                            height: parent.height
                            width: height
                            visible: false
                            source: "qrc:/qml/images/gps-satellite.png"
                        }

                        // ColorOverlay's shader over the icon. A ColorOverlay here drew its
                        // source into a texture of its own on every frame.
                        ColorTint {
                            anchors.fill: legendSatelliteImage
                            source: legendSatelliteImage
                            sourceBeneath: true
                            color: gSystemColor
                        }
                    }

                    Label {
                        width: (root.landscapeMode ? legendRec.width : legendRec.width / 3)
                               - (legendSatelliteImage.width
                                  + (legendGridLayout.columns - 1) * legendGridLayout.columnSpacing)
                        height: legendSatelliteImage.height
                        // Shrinks to the part of the legend left visible beside the
                        // icon, rather than running under the radar.
                        rightPadding: 10
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: 4
                        font.bold: true
                        font.pointSize: 10
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: gSystemName + " [" + gSystemCountRole + "]"
                    }
                }
            }
        }
    }

    Rectangle {
        id: radarRec

        anchors.top: root.top
        anchors.right: root.right
        anchors.left: root.landscapeMode ? legendRec.right : root.left
        anchors.bottom: root.landscapeMode ? root.bottom : legendRec.top

        Image {
            id: radar

            readonly property real smallerSide: Math.min(radarRec.width, radarRec.height)

            anchors.centerIn: parent
            width: smallerSide * 0.9
            height: width
            // Each change of the size rasterises the drawing again: set it as a whole, never
            // empty (that means the drawing's own, large size), and load nothing before the
            // page has a size.
            sourceSize: Qt.size(Math.max(1, smallerSide), Math.max(1, smallerSide))
            source: smallerSide > 0 ? "qrc:/qml/images/radar.svg" : ""

            Image {
                id: positionImage

                anchors.horizontalCenter: radar.horizontalCenter
                anchors.bottom: radar.verticalCenter
                width: 25 * dpiRatio
                height: width
                source: "qrc:/qml/images/gps-location.png"
            }

            // Sets the font and colour of the satellites' texts, as a Label here would have them.
            Label {
                id: satelliteLabelStyle

                visible: false
                font.pixelSize: 30 * dpiRatio / 2
            }

            Repeater {
                // The satellite model's rows, with delegates kept across its resets.
                model: StableRowsModel {
                    sourceModel: SatelliteModel
                    roles: ["satelliteId", "inUse", "strength", "azimuth", "typeId"]
                    // Out of sight, the rows wait and catch up when shown.
                    active: root.visible
                }

                Item {
                    readonly property real radius: radar.width / 2
                    readonly property real distance: radius * (1 - strength / 100)
                    readonly property real angle: azimuth * Math.PI / 180

                    width: 30 * dpiRatio
                    height: width
                    x: radius + distance * Math.cos(angle) - width / 2
                    y: radius + distance * Math.sin(angle) - width / 2

                    // Drawn by the tint beneath its overlay.
                    Image {
                        id: satelliteImage

                        anchors.fill: parent
                        visible: false
                        source: "qrc:/qml/images/gps-satellite.png"
                    }

                    // ColorOverlay's own shader over the icon, in one node that merges with
                    // the other satellites' of the same colour: one draw per colour, where an
                    // Image and a ShaderEffect took two draws a satellite.
                    ColorTint {
                        anchors.fill: satelliteImage
                        source: satelliteImage
                        sourceBeneath: true
                        color: PositioningSystemModel.getSystemColor(typeId)
                    }

                    // A Text in the looks of satelliteLabelStyle: cheaper to create than a Label.
                    Text {
                        anchors.top: parent.bottom
                        x: 0
                        width: satelliteImage.width
                        height: satelliteImage.height / 2
                        color: satelliteLabelStyle.color
                        font: satelliteLabelStyle.font
                        horizontalAlignment: Text.AlignHCenter
                        text: inUse ? "[" + satelliteId + "]" : satelliteId
                    }
                }
            }
        }
    }

    Rectangle {
        id: errorNotice

        anchors.horizontalCenter: radarRec.horizontalCenter
        anchors.top: radarRec.top
        anchors.topMargin: 10 * dpiRatio
        // Measured apart from the labels: a wrapping label's own size depends on this width.
        width: Math.min(radarRec.width - 20 * dpiRatio,
                        Math.max(titleMetrics.implicitWidth, messageMetrics.implicitWidth)
                        + 24 * dpiRatio)
        height: errorColumn.implicitHeight + 16 * dpiRatio
        visible: false
        radius: 4 * dpiRatio
        color: "#e6333333"
        border.color: "#cc3333"
        border.width: 2

        // Unwrapped copies of the two texts, for their natural widths.
        Label {
            id: titleMetrics

            visible: false
            font: errorTitle.font
            text: errorTitle.text
        }

        Label {
            id: messageMetrics

            visible: false
            font: errorMessage.font
            text: errorMessage.text
        }

        Column {
            id: errorColumn

            anchors.centerIn: parent
            width: parent.width - 24 * dpiRatio
            spacing: 4 * dpiRatio

            Label {
                id: errorTitle

                width: parent.width
                color: "#ff5555"
                font.bold: true
                font.pixelSize: 16 * dpiRatio
                horizontalAlignment: Text.AlignHCenter
            }

            Label {
                id: errorMessage

                width: parent.width
                color: "white"
                font.pixelSize: 14 * dpiRatio
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }

        // Only the notice itself takes the click; the radar stays usable.
        MouseArea {
            anchors.fill: parent
            onClicked: errorNotice.visible = false
        }

        Timer {
            id: errorTimer

            interval: 5000
            onTriggered: errorNotice.visible = false
        }
    }

    Connections {
        target: SatelliteModel

        function onErrorHappened(error) {
            root.showMessagePage({ title: qsTr("Error!"), message: error });
        }
    }
}
