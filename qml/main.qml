// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.9
import QtQuick.Window 2.2
import "./pages" as Pages

Window {
    id: root

    visible: true
    minimumWidth: 500
    minimumHeight: 500
    title: qsTr("GPS/GLONASS")

    function parseSingleAppMessage(message) {
        if (message === "raise") {
            root.show();
            root.raise();
        }
    }

    Component.onCompleted: singleApp.messageReceived.connect(parseSingleAppMessage)

    // The platform's Quit key (Ctrl+Q), windowed and full screen, as the Exit entry.
    Shortcut {
        sequence: StandardKey.Quit
        onActivated: Qt.quit()
    }

    Pages.MainPage {
        anchors.fill: parent
        focus: true
    }
}
