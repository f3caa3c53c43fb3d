// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick 2.9
import QtQuick.Controls 2.15
import QtQuick.Window 2.2
import "./components"
import Satellite 1.0

Page {
    id: mainPage

    property int dpiRatio: 1
    // Under the software renderer the pages shown draw through their layers from the start
    // of a move of the strip until 300 ms after it rests: a click makes the current page's
    // layer in its own frame, before the first step, and the frame that drops a layer, which
    // repaints the page whole, comes when nothing moves.
    property bool drawPagesInLayers: false
    // A title or a key picked a page the strip has not reached yet. (Not the strip's
    // position against its current page: a resize moves that too.)
    property bool stripSwitchingPage: false
    readonly property bool stripMoving: chartList.moving || stripSwitchingPage

    onStripMovingChanged: {
        if (stripMoving) {
            layerHold.stop();
            drawPagesInLayers = GraphicsInfo.api === GraphicsInfo.Software;
        } else {
            layerHold.restart();
        }
    }

    // Selects the page `step` away, round the three pages (never the Exit title).
    function switchPage(step) {
        if (!toolbarList.enabled)
            return;
        toolbarList.currentIndex = (toolbarList.currentIndex + step + chartList.count)
                % chartList.count;
    }

    // Wherever the focus is: ahead of the scroll view of the totals page, which
    // would take the arrows for a sideways scroll it does not have.
    Shortcut {
        sequences: ["Right", "Ctrl+Tab"]
        onActivated: mainPage.switchPage(1)
    }

    Shortcut {
        sequences: ["Left", "Ctrl+Shift+Tab"]
        onActivated: mainPage.switchPage(-1)
    }

    Rectangle {
        id: mainTitle

        anchors.left: parent.left
        anchors.top: parent.top
        anchors.right: parent.right
        height: 30
        color: "#4a7fd4"
        // Above the page strip and the unavailable notice.
        z: 1

        ListView {
            id: toolbarList

            height: mainTitle.height
            width: gpsFix.x - gpsFix.anchors.rightMargin
            orientation: ListView.Horizontal
            leftMargin: width * (root.visibility === Window.FullScreen ? 0.1 : 0.3)
            rightMargin: leftMargin
            currentIndex: 0
            enabled: !SatelliteModel.unavailable
            // The selection bar places itself, so it can slide and stretch.
            highlightFollowsCurrentItem: false
            // The main page's arrow keys go round the pages.
            keyNavigationEnabled: false
            model: root.visibility === Window.FullScreen
                   ? [qsTr("Radar"), qsTr("Chart"), qsTr("Total"), qsTr("Exit")]
                   : [qsTr("Radar"), qsTr("Chart"), qsTr("Total")]

            // Each title is a page tab: Tab reaches it, Space, Return or a screen
            // reader's press action select it; the arrows are the main page's.
            delegate: Item {
                id: title

                readonly property bool isExit: root.visibility === Window.FullScreen
                                               && index === toolbarList.count - 1
                readonly property string text: modelData.toUpperCase()

                height: ListView.view.height
                width: Math.max(titleLabel.contentWidth + 40, ListView.view.width * 0.2)
                activeFocusOnTab: true
                Accessible.role: isExit ? Accessible.Button : Accessible.PageTab
                Accessible.name: text
                Accessible.focusable: true
                Accessible.focused: activeFocus
                Accessible.selectable: !isExit
                Accessible.selected: ListView.isCurrentItem
                Accessible.onPressAction: activate()
                Keys.onSpacePressed: activate()
                Keys.onReturnPressed: activate()
                Keys.onEnterPressed: activate()

                function activate() {
                    if (isExit) {
                        Qt.quit();
                        return;
                    }
                    toolbarList.currentIndex = index;
                }

                // Where the keyboard is; a click gives no focus, so the mouse never shows it.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 3
                    visible: title.activeFocus
                    color: "transparent"
                    radius: 2
                    border.color: "white"
                }

                Label {
                    id: titleLabel

                    anchors.fill: parent
                    text: title.text
                    color: "white"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // The title says it already.
                    Accessible.ignored: true
                }

                MouseArea {
                    id: mouseArea

                    anchors.fill: parent
                    onClicked: title.activate()
                }
            }

            highlight: Rectangle {
                anchors.bottom: parent ? parent.bottom : undefined
                x: toolbarList.currentItem ? toolbarList.currentItem.x : 0
                width: toolbarList.currentItem ? toolbarList.currentItem.width : 0
                height: 5
                color: "#1d54ad"

                // It slides to a title picked; a layout that moves the titles (a resize, the fix
                // indicator's text, full screen) only moves it there.
                Behavior on x {
                    enabled: mainPage.stripMoving

                    NumberAnimation {}
                }
                Behavior on width {
                    enabled: mainPage.stripMoving

                    NumberAnimation {}
                }
            }

            Binding on currentIndex {
                value: chartList.currentIndex
            }
        }

        // Fades titles out as they run under the fix indicator.
        Rectangle {
            anchors.right: gpsFix.left
            anchors.top: mainTitle.top
            width: mainTitle.height
            height: width
            rotation: 90
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: mainTitle.color
                }
                GradientStop {
                    position: 1
                    color: "transparent"
                }
            }
        }

        Label {
            id: gpsFix

            anchors.right: mainTitle.right
            anchors.rightMargin: 10
            height: mainTitle.height
            verticalAlignment: Text.AlignVCenter
            color: "#333"
            font.bold: true
            font.pixelSize: height * 0.35
            text: {
                if (isNaN(SatelliteModel.latitude) || isNaN(SatelliteModel.longitude))
                    return "NO FIX";
                if (!isNaN(SatelliteModel.altitude))
                    return "3D FIX";
                return "2D FIX";
            }
        }
    }

    ListView {
        id: chartList

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: mainTitle.bottom
        anchors.bottom: parent.bottom
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 500
        // The strip's own highlight is an empty item that sizes itself to the current page,
        // at 400 px/s by default: seconds of frames that show nothing, at start-up and at
        // every resize.
        highlightResizeDuration: 0
        currentIndex: 0
        // Keeps every page alive, so switching never reloads one.
        cacheBuffer: Math.max(1, width * count)
        keyNavigationEnabled: false
        clip: true
        enabled: !SatelliteModel.unavailable
        visible: enabled
        model: [radarComponent, chartComponent, totalComponent]

        delegate: Loader {
            id: pageLoader

            readonly property bool isAwayFromCurrentIndex: index > chartList.currentIndex + 1
                                                           || index < chartList.currentIndex - 1

            width: chartList.width
            height: chartList.height
            sourceComponent: modelData
            enabled: ListView.isCurrentItem
            opacity: isAwayFromCurrentIndex ? 0 : 1 - Math.abs(chartList.contentX - x) / width
            // Pages at rest out of sight are not drawn: their changes then cost no frame.
            visible: opacity > 0
            // While a page fades, the software renderer would repaint each of its items in every
            // frame: drawn once into a layer, the fade only blends the layer. A page fading
            // alone (the one two away) needs no move of the strip.
            layer.enabled: visible && (mainPage.drawPagesInLayers
                                       || GraphicsInfo.api === GraphicsInfo.Software && opacity < 1)

            // The software renderer's layer shows the pixels nothing was drawn on as dark, not
            // transparent: the page's own background under the page fills them.
            Rectangle {
                anchors.fill: parent
                z: -1
                visible: pageLoader.layer.enabled
                color: mainPage.palette.window
            }

            Behavior on opacity {
                enabled: isAwayFromCurrentIndex

                NumberAnimation {}
            }
        }

        // The current page's own place: after a resize the pages may start left of 0.
        onCurrentIndexChanged: {
            mainPage.stripSwitchingPage = !!currentItem
                    && Math.abs(contentX - currentItem.x) >= 0.5;
        }
        onContentXChanged: {
            if (mainPage.stripSwitchingPage
                    && (!currentItem || Math.abs(contentX - currentItem.x) < 0.5))
                mainPage.stripSwitchingPage = false;
        }

        Binding on currentIndex {
            value: toolbarList.currentIndex
        }
    }

    Label {
        anchors.fill: parent
        visible: SatelliteModel.unavailable
        text: qsTr("SATELLITES BACKEND UNAVAILABLE")
        font.pixelSize: 26 * dpiRatio
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // Over whichever page is current, with the errors the radar page reports.
    ErrorNotice {
        id: errorNotice

        anchors.horizontalCenter: chartList.horizontalCenter
        anchors.top: chartList.top
        anchors.topMargin: 10 * dpiRatio
        maximumWidth: chartList.width - 20 * dpiRatio
    }

    Timer {
        id: layerHold

        interval: 300
        onTriggered: mainPage.drawPagesInLayers = false
    }

    Component {
        id: radarComponent

        Radar {
            onMessageReported: errorNotice.show(title, message)
        }
    }

    Component {
        id: chartComponent

        Chart {}
    }

    Component {
        id: totalComponent

        Total {}
    }
}
