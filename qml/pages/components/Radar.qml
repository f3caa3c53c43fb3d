// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.9
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Satellite 1.0

Item {
    id: root

    readonly property bool landscapeMode: width > height

    // A source error for the user to see, with its title; whoever holds the page shows it.
    signal messageReported(string title, string message)

    function showMessagePage(msg) {
        root.messageReported(msg.title, msg.message);
    }

    // The satellite icon of the plot and the legend.
    QtObject {
        id: satelliteIcon

        // As an Image under a ColorOverlay of this colour draws it, tinted once per
        // colour when it is loaded (TintedImageProvider).
        function tinted(color) {
            return "image://tinted/" + String(color).substring(1) + "/qml/images/gps-satellite.png";
        }

        // The software renderer draws an image at the size it was loaded at, scaled on the
        // CPU once; OpenGL samples the whole icon, as ColorOverlay does. (The renderer is an
        // item's: this is no item.)
        function sourceSize(width, height) {
            return root.GraphicsInfo.api === GraphicsInfo.Software ? Qt.size(width, height)
                                                                   : undefined;
        }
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
            // In a landscape column too narrow for an entry's text beside its icon, every
            // text goes under its icon; fonts keep their size.
            readonly property bool stacked: {
                if (!root.landscapeMode)
                    return false;
                for (var i = 0; i < children.length; ++i) {
                    if (children[i].fitsBeside === false)
                        return true;
                }
                return false;
            }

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
                // In a narrow legend each number goes under its name.
                wrapMode: Text.WordWrap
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

                // A row of space, icon and text; stacked, a column of them.
                Grid {
                    // The text's width beside the icon. It runs past the cell by the
                    // width of space, so the text keeps that much off its right end.
                    readonly property real besideWidth: (root.landscapeMode ? legendRec.width
                                                                            : legendRec.width / 3)
                                                        - (legendSatelliteImage.width
                                                           + (legendGridLayout.columns - 1)
                                                           * legendGridLayout.columnSpacing)
                    // Measured apart from the label: the label's own implicit width is laid
                    // out again, and announced again, whenever its width follows this.
                    readonly property bool fitsBeside: entryMetrics.advanceWidth
                                                       <= besideWidth - space.width

                    // One column in landscape, three in portrait; keyed to the grid's
                    // own column count so that no cell ever lies outside the grid.
                    Layout.row: 1 + Math.floor(index / legendGridLayout.columns)
                    Layout.column: index % legendGridLayout.columns
                    Layout.rowSpan: 1
                    Layout.columnSpan: 1
                    columns: legendGridLayout.stacked ? 1 : 3

                    Item {
                        id: space

                        width: 10
                        height: legendGridLayout.stacked ? 0 : 30 * dpiRatio
                    }

                    // Stacked, as wide as the legend, with the icon in its middle.
                    Item {
                        width: legendGridLayout.stacked ? legendRec.width : 30 * dpiRatio
                        height: 30 * dpiRatio

                        Image {
                            id: legendSatelliteImage

                            readonly property color tint: gSystemColor

                            anchors.horizontalCenter: parent.horizontalCenter
                            height: parent.height
                            width: height
                            sourceSize: satelliteIcon.sourceSize(width, height)
                            source: satelliteIcon.tinted(tint)
                        }
                    }

                    TextMetrics {
                        id: entryMetrics

                        font: entryLabel.font
                        text: entryLabel.text
                    }

                    Label {
                        id: entryLabel

                        // Stacked, centred under the icon: the padding is past the legend's edge.
                        width: (legendGridLayout.stacked ? legendRec.width + space.width
                                                         : parent.besideWidth)
                        height: legendGridLayout.stacked
                                ? implicitHeight
                                : Math.max(legendSatelliteImage.height, implicitHeight)
                        rightPadding: space.width
                        // Where the text does not fit on one line, the count goes under the name.
                        wrapMode: Text.WordWrap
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
        // A label under an icon on the outer ring may reach past the plot: never over the legend.
        clip: true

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

            Repeater {
                // The satellite model's rows, with delegates kept across its resets.
                model: StableRowsModel {
                    id: skyRows

                    sourceModel: SatelliteModel
                    roles: ["satelliteId", "inUse", "strength", "azimuth", "typeId"]
                    // Out of sight, the rows wait and catch up when shown.
                    active: root.visible
                }

                Item {
                    readonly property real radius: radar.width / 2
                    // Held to the rings: a strength off the scale at its nearer end, an
                    // angle of any size taken round the circle before it can overflow.
                    readonly property real distance: radius
                                                     * (1 - Math.max(0, Math.min(100, strength))
                                                        / 100)
                    readonly property real angle: (isFinite(azimuth) ? azimuth % 360 : 0)
                                                  * Math.PI / 180

                    width: 30 * dpiRatio
                    height: width
                    x: radius + distance * Math.cos(angle) - width / 2
                    y: radius + distance * Math.sin(angle) - width / 2

                    // Already tinted: drawn as any image is, with no effect or shader of its own.
                    Image {
                        id: satelliteImage

                        readonly property color tint: PositioningSystemModel.getSystemColor(typeId)

                        anchors.fill: parent
                        sourceSize: satelliteIcon.sourceSize(width, height)
                        source: satelliteIcon.tinted(tint)
                    }

                    Label {
                        anchors.top: parent.bottom
                        x: 0
                        width: satelliteImage.width
                        height: satelliteImage.height / 2
                        font.pixelSize: height
                        horizontalAlignment: Text.AlignHCenter
                        text: inUse ? "[" + satelliteId + "]" : satelliteId
                    }
                }
            }
        }

        // Over the rings and the satellites at their edge with their labels: a report
        // that moves many satellites repaints this as one rectangle, not as the
        // region of their hundreds of small ones.
        RepaintArea {
            id: plotRepaint

            anchors.fill: radar
            anchors.margins: -30 * dpiRatio
            // The small rectangles' region costs more with the square of their number,
            // one repaint with the area: from one changed row per 20 pixels of the
            // side, the one repaint is cheaper (measured windowed and full screen).
            wholeRepaintRows: Math.ceil(Math.min(width, height) / 20)
            model: skyRows
        }
    }

    Connections {
        target: SatelliteModel

        function onErrorHappened(error) {
            root.showMessagePage({ title: qsTr("Error!"), message: error });
        }
    }
}
