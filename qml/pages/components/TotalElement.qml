// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.0
import QtQml 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

Rectangle {
    id: root

    property var description
    property alias name: name.text

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    ColumnLayout {
        id: layout

        spacing: 0

        Label {
            id: name

            Layout.leftMargin: 6
            Layout.topMargin: 6
            Layout.rightMargin: 6
            font.pixelSize: 18 * dpiRatio
        }

        Label {
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.bottomMargin: 6
            color: "#666"
            font.pixelSize: 15 * dpiRatio

            // Only a never-bound value is unknown: "" and NaN show as they are. Out of sight
            // the text waits: a hidden text that changes still costs the window a frame.
            Binding on text {
                when: root.visible
                value: root.description === undefined ? qsTr("<Unknown>") : root.description
                restoreMode: Binding.RestoreNone
            }
        }
    }

    Rectangle {
        anchors.bottom: root.bottom
        width: root.width
        height: 1
        color: "#aaa"
    }
}
