// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bare window the application is measured against: the same imports,
// one Label, nothing else.
import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtGraphicalEffects 1.0

Window {
    id: root

    visible: true
    width: benchWidth
    height: benchHeight
    title: "GPS/GLONASS"

    Label {
        anchors.centerIn: parent
        text: "GPS/GLONASS"
    }
}
