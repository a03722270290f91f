import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The live viewer's own controls over the 3D view: the top bar, the floating buttons, the data
// corner, the point-size scroller, the colour-mode selector and the run timer. (Just over 500
// lines: each is a few plain items placed over the view; the reusable ones are in
// Tervalo.Controls.)
Item {
    id: viewer

    // Top bar: slides up out of view (top offset -20 %) while the side bar is open or the
    // on-screen controls are hidden.
    TvPanel {
        id: topbar

        element: "viewertopbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: viewer.height * offTop / 100
        height: Theme.topBar
        color: Theme.bar

        Behavior on anchors.topMargin {
            NumberAnimation { duration: Theme.slide }
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing * 1.5

            TvIconButton {
                element: "viewertomainindex"
                icon: "icon/back"
                faceColor: Theme.transparent
                width: Theme.topBar
                height: Theme.topBar
            }

            // The status area: the binding dot and the scanner's name open the status pop-up.
            TvButton {
                element: "topl1"
                flat: true
                width: Theme.topBar
                height: Theme.topBar
            }

            TvLabel {
                element: "viewerdevicename"
                width: Math.min(implicitWidth, viewer.width * 0.16)
                height: Theme.topBar
            }

            TvLabel {
                element: "wlanstatus"
                width: Math.min(implicitWidth, viewer.width * 0.12)
                height: Theme.topBar
                pixelSize: Theme.fontSmall
            }

            TvImage {
                element: "topr2"
                icon: "icon/NO_WIFI"
                width: Theme.topBar * 0.62
                height: Theme.topBar
            }

            Item {
                width: sdRow.width
                height: Theme.topBar

                Row {
                    id: sdRow

                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacing / 2

                    TvImage {
                        element: "viewersdstatus"
                        icon: "icon/sdstorage_red"
                        width: Theme.topBar * 0.55
                        height: Theme.topBar * 0.6
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Row {
                            spacing: Theme.spacing / 2

                            TvLabel {
                                element: "viewersdstoragetitle"
                                pixelSize: Theme.fontSmall
                                defaultColor: Theme.text
                            }

                            Text {
                                text: storageBar.el.text !== "" ? storageBar.el.text : "--- G / --- G"
                                color: Theme.textDim
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }

                        TvProgressBar {
                            id: storageBar

                            element: "viewersdstorageprogressbar"
                            width: Theme.topBar * 1.8
                            showsTitle: false
                        }
                    }
                }
            }

            Row {
                height: Theme.topBar
                spacing: Theme.spacing / 2

                TvLabel {
                    element: "viewercpulabel1"
                    fallback: "CPU"
                    width: implicitWidth
                    height: Theme.topBar
                    pixelSize: Theme.fontSmall
                }

                TvLabel {
                    element: "viewercputemperaturelabel"
                    width: Math.max(implicitWidth, Theme.topBar * 0.5)
                    height: Theme.topBar
                }
            }

            TvImage {
                element: "viewertopbarsubcamstatus"
                icon: "icon/instaWorking"
                width: Theme.topBar * 0.6
                height: Theme.topBar
            }

            TvIconButton {
                element: "viewertopbarrtkstatus"
                icon: "icon/gpsnone"
                faceColor: Theme.transparent
                width: Theme.topBar
                height: Theme.topBar
            }

            TvPanel {
                element: "viewertopbarscanmodevisualelement"
                width: scanModeLabel.implicitWidth + 2 * Theme.margin
                height: Theme.topBar * 0.64
                anchors.verticalCenter: parent.verticalCenter
                radius: height / 2
                color: Theme.accentDim

                TvLabel {
                    id: scanModeLabel

                    element: "viewertopbarscanmodelabel"
                    anchors.centerIn: parent
                    pixelSize: Theme.fontSmall
                }
            }
        }

        TvIconButton {
            element: "viewershowsidebarbtn"
            icon: "icon/menu"
            faceColor: Theme.transparent
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.topBar
            height: Theme.topBar
        }
    }

    // The run timer, at the bottom left while a run is in progress, clear of the pop-ups.
    TvPanel {
        element: "playtimecountelement"
        anchors.left: parent.left
        anchors.leftMargin: Theme.iconButton + 2 * Theme.margin
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.margin + (Theme.iconButton - height) / 2
        width: timer.implicitWidth + 3 * Theme.margin
        height: Theme.touch * 0.8
        radius: height / 2
        color: Theme.recording

        Row {
            anchors.centerIn: parent
            spacing: Theme.spacing

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.fontNormal * 0.6
                height: width
                radius: width / 2
                color: Theme.danger
            }

            TvLabel {
                id: timer

                element: "playtimecount"
                pixelSize: Theme.fontLarge
                font.bold: true
            }
        }
    }

    // The data corner: point counter, the saved run's name, the last GNSS sentence.
    TvPanel {
        id: data

        element: "viewerdatavisualelement"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: Theme.margin
        anchors.topMargin: Theme.topBar + Theme.margin
        width: Math.min(viewer.width * 0.34, Math.max(dataColumn.implicitWidth, Theme.touch * 4) + 2 * Theme.margin)
        height: dataColumn.implicitHeight + 2 * Theme.spacing
        radius: Theme.radius
        color: Theme.bar
        blocksInput: false

        Column {
            id: dataColumn

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Row {
                spacing: Theme.spacing

                Text {
                    text: "\u25CF"
                    color: Theme.accent
                    font.pixelSize: Theme.fontNormal
                }

                TvLabel {
                    id: pointCounter

                    element: "pointCount"
                    fallback: "0"
                    pixelSize: Theme.fontLarge
                    font.bold: true
                }

                // The counter counts the points the view shows, not those recorded.
                TvLabel {
                    element: "viewerpointcounttitle"
                    anchors.bottom: pointCounter.bottom
                    anchors.bottomMargin: 3
                    pixelSize: Theme.fontSmall
                    defaultColor: Theme.textDim
                }
            }

            // What the link had to drop, never dropped silently.
            TvLabel {
                element: "viewerlinkdropslabel"
                width: parent.width
                defaultColor: Theme.warning
                pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
                visible: shownNow && el.text !== ""
            }

            TvLabel {
                element: "readfilename"
                width: parent.width
                pixelSize: Theme.fontSmall
                visible: shownNow && el.text !== ""
            }

            TvLabel {
                element: "gpsmsg"
                width: parent.width
                pixelSize: Theme.fontSmall
                defaultColor: Theme.textDim
                visible: shownNow && el.text !== ""
            }
        }
    }

    // Point size (point-size strip): a track along the left edge with a knob at the size in
    // force; a press anywhere on the strip or its label sets the size by height (bottom 1, top
    // the largest), and the value shows beside the knob only while the finger is down.
    TvPanel {
        id: sizePanel

        element: "viewerpointsizevisualelement"
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.top: parent.top
        anchors.topMargin: viewer.height * 0.3
        width: Theme.touch * 1.3
        height: viewer.height * 0.5

        TvItem {
            id: strip

            property real fraction: el.exists ? el.value : 0

            element: "viewerpointsizescroller"
            kind: "scrollview"
            anchors.fill: parent
            // Never fully hidden: the controller dims the strip between uses.
            opacity: el.exists ? Math.max(0.55, el.opacity) : 1

            Rectangle {
                id: track

                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: Theme.touch * 0.45
                radius: width / 2
                border.color: Theme.textDim
                border.width: 1
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.scrollerTop }
                    GradientStop { position: 1; color: Theme.scrollerBottom }
                }

                Rectangle {
                    width: track.width + 6
                    height: width
                    radius: width / 2
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: (1 - strip.fraction) * (track.height - height)
                    color: Theme.text
                }
            }

            MouseArea {
                function report(y) {
                    strip.fraction = Math.min(1, Math.max(0, 1 - y / height))
                    strip.el.userValue(strip.fraction)
                }

                anchors.fill: parent
                preventStealing: true
                onPressed: mouse => { strip.el.pointerDown(); report(mouse.y) }
                onPositionChanged: mouse => report(mouse.y)
                onReleased: strip.el.pointerUp()
                onCanceled: strip.el.pointerUp()
            }
        }

        // The label on a dark backing, readable over any cloud.
        Rectangle {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.fontSmall * 1.6
            height: sizeLabel.implicitHeight + Theme.margin
            radius: Theme.margin / 2
            color: Theme.shade

            TvLabel {
                id: sizeLabel

                element: "viewersizelabel"
                anchors.fill: parent
                pixelSize: Theme.fontSmall
                horizontalAlignment: Text.AlignHCenter
                label.lineHeight: 0.95
                label.elide: Text.ElideNone
                defaultColor: Theme.text
            }
        }

        TvLabel {
            element: "viewerpointsizelabel"
            anchors.bottom: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            pixelSize: Theme.fontNormal
        }
    }

    // The floating buttons on the right: clear, camera reset, start/stop.
    Column {
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin * 1.5
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: Theme.topBar / 2
        spacing: Theme.margin

        TvIconButton {
            element: "cleanPoint"
            icon: "icon/clean"
            anchors.horizontalCenter: parent.horizontalCenter
        }

        TvIconButton {
            element: "playBag"
            width: Theme.iconButton * 1.5
            height: Theme.iconButton * 1.5
            faceColor: Theme.transparent
        }

        TvIconButton {
            element: "cameraReset"
            icon: "icon/camerareset"
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    // The view buttons along the bottom; the colour-mode button sits at three quarters of the
    // width, under its selector.
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.margin
        anchors.right: renderModeSlot.left
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacing

        TvIconButton {
            element: "subcamrecbtn"
            icon: "icon/subcamrec"
            // Only with a sub-camera attached, as the heartbeat reports it.
            visible: shownNow && enabled
        }

        TvIconButton {
            element: "setcontrolpoint"
            icon: "icon/controlpoint"
        }

        TvIconButton {
            element: "viewerhistorypathbtn"
            icon: "icon/historypath_show"
        }

        TvIconButton {
            element: "viewerfollowdevicebtn"
            icon: "icon/freemove"
        }

        TvIconButton {
            element: "viewercameramodebtn"
            icon: "icon/tpvview"
        }
    }

    Item {
        id: renderModeSlot

        x: viewer.width * 0.775 - width / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.margin
        width: Theme.iconButton
        height: Theme.iconButton

        TvIconButton {
            element: "viewerrendermodebtn"
            icon: "icon/Intensity"
            anchors.fill: parent
        }
    }

    TvIconButton {
        element: "datadisplay"
        icon: "icon/datadisplay"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin
    }

    // The colour-mode selector: three choices in a column above the mode button; it rises to
    // a bottom offset of 2 % when opened and sinks to -80 % when closed.
    TvPanel {
        element: "viewerrendermodemultiselect"
        reportsRect: true
        x: viewer.width * 0.775 - width / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: viewer.height * offBottom / 100 + Theme.iconButton + Theme.margin * 2
        width: Theme.iconButton + Theme.spacing
        height: choices.implicitHeight + Theme.spacing
        radius: Theme.radius
        color: Theme.bar

        Behavior on anchors.bottomMargin {
            NumberAnimation { duration: Theme.slide }
        }

        Column {
            id: choices

            anchors.centerIn: parent
            spacing: Theme.spacing

            TvIconButton {
                element: "viewerrendermodeselect1"
                icon: "icon/RGB"
            }

            TvIconButton {
                element: "viewerrendermodeselect2"
                icon: "icon/Mono8"
            }

            TvIconButton {
                element: "viewerrendermodeselect3"
                icon: "icon/AxisY"
            }
        }
    }
}
