// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// 2.4 for FontMetrics.
import QtQuick 2.4
import QtQuick.Controls 2.15
import Satellite 1.0

Column {
    Item {
        width: parent.width
        height: 60

        Rectangle {
            id: legendRect

            anchors.fill: parent
            color: "lightgrey"

            Label {
                id: legendLabel

                x: legend.x
                y: 0
                text: qsTr("SIGNAL STRENGTH:")
                font.bold: true
                font.pixelSize: 17 * dpiRatio
                verticalAlignment: Text.AlignVCenter
            }

            Item {
                id: legend

                // The strength bands: fraction of the 0 to 100 scale, colour,
                // lower bound. The radar's ring image draws the same bands.
                readonly property var model: [
                    [0.1, "#ff5555", "0"],
                    [0.1, "#ffb254", "10"],
                    [0.1, "#ffff33", "20"],
                    [0.2, "#88ff88", "30"],
                    [0.5, "#55ff55", "50"]
                ]

                anchors.horizontalCenter: parent.horizontalCenter
                y: legendLabel.height
                width: legendRect.width * 0.8
                height: 30

                Row {
                    Repeater {
                        model: legend.model

                        Rectangle {
                            id: legendSubRect

                            width: legend.width * modelData[0]
                            height: legend.height
                            color: modelData[1]

                            Label {
                                // Centred when the band is too narrow for the usual inset.
                                x: Math.min(10 * dpiRatio, (legendSubRect.width - width) / 2)
                                anchors.verticalCenter: parent.verticalCenter
                                color: "#222"
                                font.pixelSize: 20 * dpiRatio
                                text: modelData[2]
                            }
                        }
                    }
                }

                Label {
                    anchors.right: parent.right
                    anchors.rightMargin: 10 * dpiRatio
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#222"
                    font.pixelSize: 20 * dpiRatio
                    text: "100"
                }
            }
        }
    }

    Item {
        id: chart

        x: parent.width * 0.1
        width: parent.width - 2 * x
        height: parent.height - legendRect.height

        Rectangle {
            id: xRect

            anchors.bottom: yRect.bottom
            anchors.bottomMargin: 30 * dpiRatio
            x: -30 * dpiRatio
            width: chart.width + 30 * dpiRatio
            height: 2
            color: "#444"
        }

        Rectangle {
            id: yRect

            anchors.verticalCenter: parent.verticalCenter
            x: 0
            width: 2
            height: chart.height * 0.8
            color: "#444"
        }

        Column {
            anchors.left: yRect.right
            anchors.right: parent.right
            anchors.top: yRect.top
            anchors.bottom: xRect.top

            Repeater {
                // Band 0 ends on the x axis, so it needs no line.
                model: legend.model.length - 1

                Item {
                    readonly property var band: legend.model[legend.model.length - 1 - index]

                    width: parent.width
                    height: parent.height * band[0]

                    Rectangle {
                        id: sline

                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: "#ddd"
                    }

                    Label {
                        anchors.verticalCenter: sline.verticalCenter
                        anchors.right: sline.left
                        anchors.rightMargin: 10 * dpiRatio
                        font.pixelSize: 10 * dpiRatio
                        enabled: false
                        text: band[2]
                    }
                }
            }
        }

        ListView {
            // From one bar to the next.
            readonly property real barPitch: 20 + spacing
            // What an identifier too wide for the pitch is made to fit: it keeps
            // half the spacing off its neighbours, or three digits run together.
            readonly property real idRoom: barPitch - spacing / 2

            anchors.left: yRect.right
            anchors.right: parent.right
            anchors.top: yRect.top
            anchors.bottom: yRect.bottom
            orientation: ListView.Horizontal
            spacing: 10
            leftMargin: spacing
            clip: true
            interactive: contentWidth > width
            // The proxy's rows, with bars kept across resets and re-sorts.
            model: StableRowsModel {
                sourceModel: SatelliteProxyModel
                roles: ["satelliteId", "inUse", "strength"]
                // Out of sight, the rows wait and catch up when shown.
                active: chart.visible
            }

            delegate: Item {
                width: 20
                height: ListView.view.height

                Rectangle {
                    id: satRect

                    anchors.bottom: satIdLabel.top
                    width: parent.width
                    // An unknown strength (below 0) has no bar.
                    height: (parent.height - satIdLabel.height) * Math.max(0, strength) / 100
                    color: inUse ? "#5682a3" : "#cddae5"
                }

                Label {
                    anchors.horizontalCenter: satRect.horizontalCenter
                    y: Math.max(0, satRect.y - height)
                    visible: strength >= 0
                    font.pixelSize: 10 * dpiRatio
                    enabled: false
                    text: strength
                }

                Label {
                    id: satIdLabel

                    readonly property real fullWidth: idMetrics.advanceWidth(text)

                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: xRect.anchors.bottomMargin + xRect.height
                    verticalAlignment: Text.AlignBottom
                    // Three-digit identifiers (SBAS, QZSS, Galileo, BeiDou) are wider than
                    // the pitch at the full size: smaller, just enough to fit, down to 10 px.
                    font.pixelSize: fullWidth <= parent.ListView.view.barPitch
                                    ? 20 * dpiRatio
                                    : Math.max(10 * dpiRatio,
                                               Math.floor(20 * dpiRatio
                                                          * parent.ListView.view.idRoom
                                                          / fullWidth))
                    text: satelliteId
                }
            }

            // The identifiers' widths at their full size.
            FontMetrics {
                id: idMetrics

                font.family: xLabel.font.family
                font.pixelSize: 20 * dpiRatio
            }
        }

        Label {
            id: xLabel

            anchors.top: xRect.bottom
            anchors.right: parent.right
            anchors.rightMargin: 5 * dpiRatio
            font.bold: true
            font.pixelSize: 10 * dpiRatio
            enabled: false
            text: qsTr("SATELLITES")
        }

        Label {
            id: yLabel

            // Placed as if unrotated; rotating about the centre stands it up
            // left of the y axis near its top.
            x: yRect.x - width / 2
            y: yRect.y + width * 0.35
            rotation: -90
            bottomPadding: 12 * dpiRatio
            font.bold: true
            font.pixelSize: 10 * dpiRatio
            enabled: false
            text: qsTr("SIGNAL STRENGTH")
        }
    }
}
