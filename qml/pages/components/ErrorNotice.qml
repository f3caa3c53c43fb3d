// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.3
import QtQuick.Controls 2.15
import Satellite 1.0

// A source error, shown until either source reports again or the user clicks it away.
Rectangle {
    id: root

    // Room the notice may take at most; it wraps its message to fit.
    property real maximumWidth: 400 * dpiRatio
    property alias title: errorTitle.text
    property alias message: errorMessage.text

    // The labels' implicit widths are their unwrapped widths, whatever width they get.
    width: Math.min(maximumWidth,
                    Math.max(errorTitle.implicitWidth, errorMessage.implicitWidth) + 24 * dpiRatio)
    height: errorColumn.implicitHeight + 16 * dpiRatio
    visible: false
    radius: 4 * dpiRatio
    color: "#e6333333"
    border.color: "#cc3333"
    border.width: 2

    Accessible.role: Accessible.AlertMessage
    Accessible.name: title
    Accessible.description: message
    Accessible.onPressAction: hide()

    // A newer error replaces the one shown.
    function show(title, message) {
        root.title = title;
        root.message = message;
        root.visible = true;
    }

    function hide() {
        root.visible = false;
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
            wrapMode: Text.Wrap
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

    // Only the notice itself takes the click; the page under it stays usable.
    MouseArea {
        anchors.fill: parent
        onClicked: root.hide()
    }

    // A report of either source means they work again: the error is over. A
    // gpsd source also reports, with nothing in it, when gpsd takes its watch.
    Connections {
        target: SatelliteModel

        function onCountInViewChanged() {
            root.hide();
        }

        function onCountInUseChanged() {
            root.hide();
        }

        function onPositionChanged() {
            root.hide();
        }
    }
}
