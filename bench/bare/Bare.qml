// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.15

Window {
    id: root

    visible: true
    width: bareWidth
    height: bareHeight
    title: "GPS/GLONASS"

    Label {
        anchors.centerIn: parent
        text: "GPS/GLONASS"
    }
}
