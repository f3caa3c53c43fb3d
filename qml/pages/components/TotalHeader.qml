// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.0
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

Rectangle {
    id: root

    property alias name: name.text

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    RowLayout {
        id: layout

        anchors.fill: parent

        Label {
            id: name

            Layout.leftMargin: 6
            Layout.topMargin: 9
            Layout.rightMargin: 6
            Layout.bottomMargin: 3
            color: "#999"
            font.bold: true
            font.pixelSize: 18 * dpiRatio
            // Drawn in capitals; the text itself keeps its case.
            font.capitalization: Font.AllUppercase
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 9
            Layout.bottomMargin: 3
            height: 2
            color: "#999"
        }
    }
}
