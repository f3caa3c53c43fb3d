import QtQuick 2.3
import QtQuick.Controls 2.15
import Satellite 1.0

ListView {
    id: satelliteList

    readonly property real itemHeight: 150 * dpiRatio

    implicitWidth: 800
    // As tall as all rows: the page's scroll view does the scrolling.
    implicitHeight: itemHeight * count
    interactive: false
    model: SatelliteModel

    delegate: Rectangle {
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
                text: qsTr("Satellite") + " " + satelliteId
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
                text: qsTr("Strength:") + " " + strength + "\n"
                      + qsTr("In use:") + " " + (inUse ? qsTr("yes") : qsTr("no")) + "\n"
                      + qsTr("Type:") + " " + type + "\n"
                      + qsTr("Elevation:") + " " + elevation + "\n"
                      + qsTr("Azimuth:") + " " + azimuth + "\n"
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
