import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The side bar's SETTINGS tab: the link, the scan mode, storage, down-sampling, the offline end
// of mapping and the sub-camera. The highlights move by their right offsets in percent.
TvScrollView {
    id: tab

    element: "viewersidebarconnectscrollview"

    component Choice: TvButton {
        property real rightPct: 0
        property real widthPct: 14

        x: parent.width * (1 - (rightPct + widthPct) / 100)
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * widthPct / 100
        height: Theme.touch
        flat: true
        pixelSize: Theme.fontSmall
    }

    component Highlight: TvPanel {
        property real widthPct: 14

        x: parent.width * (1 - (offRight + widthPct) / 100)
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * widthPct / 100
        height: Theme.touch * 0.9
        radius: Theme.radius
        color: Theme.accentDim
        border.color: Theme.accent
        border.width: 1
        blocksInput: false

        Behavior on x {
            NumberAnimation { duration: Theme.slide }
        }
    }

    component Caption: TvLabel {
        x: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.5 - Theme.margin
        height: Theme.rowHeight
    }

    component Heading: TvLabel {
        x: Theme.margin
        width: parent.width - 2 * Theme.margin
        height: Theme.rowHeight * 0.8
        pixelSize: Theme.fontSmall
        defaultColor: Theme.accent
        font.bold: true
    }

    // Qt 6.4's qmllint takes the document's ids used inside an inline component for unqualified
    // names.
    // qmllint disable unqualified
    component RowItem: Item {
        width: tab.width
        height: Theme.rowHeight
    }
    // qmllint enable unqualified

    component RightToggle: TvToggle {
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
    }

    TvPanel {
        element: "viewersidebarconnecttab"
        width: tab.width
        height: linkColumn.implicitHeight

        Column {
            id: linkColumn

            width: parent.width

            Heading {
                element: "viewersidebarsettingslinklabel"
            }

            RowItem {
                Row {
                    x: Theme.margin
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacing

                    TvButton {
                        element: "linkdevice"
                        width: Math.max(implicitWidth, tab.width * 0.3)
                        faceColor: Theme.accentDim
                    }

                    TvButton {
                        element: "linkdisconnect"
                        width: Math.max(implicitWidth, tab.width * 0.3)
                    }
                }
            }

            Heading {
                element: "viewersidebarsettingsdeviceconnectionlabel"
            }

            RowItem {
                Caption {
                    element: "viewersidebarsettingsstatuslabel"
                }

                // The binding state the ABOUT tab shows, repeated here.
                Text {
                    readonly property var bind: Elements.element("viewersidebarbindstatus")

                    anchors.right: parent.right
                    anchors.rightMargin: Theme.margin
                    anchors.verticalCenter: parent.verticalCenter
                    text: bind.text
                    color: bind.hasColour ? bind.colour : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormal
                }
            }
        }
    }

    Heading {
        element: "viewersidebarsettingslidarlabel"
    }

    RowItem {
        Caption {
            element: "viewersidebarsettingsscanmodelabel"
            width: tab.width * 0.5 - Theme.margin
        }

        // Three choices of 16 %: "degenerate" fits at its siblings' font size.
        Highlight {
            element: "viewersidebarscanmodeselect"
            widthPct: 16
            // Blinks while a scan-mode change waits for the scanner's confirmation.
            opacity: el.classes.indexOf("viewersidebarscanmodeoutloading") >= 0 ? 0.25 : 1
        }

        Choice {
            element: "viewersidebarscanmodeout"
            rightPct: 37
            widthPct: 16
        }

        Choice {
            element: "viewersidebarscanmodein"
            rightPct: 20
            widthPct: 16
        }

        Choice {
            element: "viewersidebarscanmodede"
            rightPct: 3
            widthPct: 16
        }
    }

    Heading {
        element: "viewersidebarsettingsstoragelabel"
    }

    RowItem {
        Caption {
            element: "viewersidebarsettingssaveonmobilelabel"
        }

        RightToggle {
            element: "mobilesave"
        }
    }

    RowItem {
        Caption {
            element: "viewersidebarsettingscustomfilenamelabel"
        }

        RightToggle {
            element: "viewersidebarsettingscustomfilename"
        }
    }

    RowItem {
        Caption {
            element: "viewersidebarsettingsrawsavelabel"
        }

        RightToggle {
            element: "savebag"
        }
    }

    RowItem {
        height: Theme.rowHeight * 1.2

        Caption {
            element: "viewersidebarsettingsdownsamplelabel"
            width: tab.width * 0.3
        }

        TvSlider {
            element: "viewersidebarsettingsdownsampleslider"
            anchors.right: downSampleValue.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: tab.width * 0.5
            // Eleven marks along the track once the controller has added them.
            ticks: el.classes.indexOf("ticks") >= 0 ? 11 : 0
        }

        Text {
            id: downSampleValue

            readonly property var slider: Elements.element("viewersidebarsettingsdownsampleslider")

            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: tab.width * 0.1
            horizontalAlignment: Text.AlignRight
            text: Math.round(slider.value)
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormal
        }
    }

    RowItem {
        Caption {
            element: "viewersidebarofflinemappingendlabel"
            width: tab.width * 0.62 - Theme.margin
        }

        Highlight {
            element: "viewersidebarofflinemappingendselect"
        }

        Choice {
            element: "viewersidebarofflineautobtn"
            rightPct: 18
        }

        Choice {
            element: "viewersidebarofflinemanualbtn"
            rightPct: 3
        }
    }

    // The sub-camera's rows (shown while a sub-camera is attached).
    TvPanel {
        element: "viewersidebarsettingscamerasection"
        width: tab.width
        height: cameraColumn.implicitHeight

        Column {
            id: cameraColumn

            width: parent.width

            Heading {
                element: "viewersidebarsettingscameralabel"
            }

            TvPanel {
                element: "viewersidebarsettingscontinueshotelement"
                width: tab.width
                height: Theme.rowHeight

                Caption {
                    element: "viewersidebarsettingscontinueshotlabel"
                }

                RightToggle {
                    element: "viewersidebarsettingscontinueshot"
                }
            }

            RowItem {
                Row {
                    x: Theme.margin
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacing

                    TvButton {
                        element: "viewersidebarsettingsshutterbtn"
                        width: tab.width * 0.28

                        TvLabel {
                            element: "viewersidebarsettingsshutterbtnlabel"
                            anchors.centerIn: parent
                            fallback: "1/100"
                        }
                    }

                    TvButton {
                        element: "viewersidebarsettingsisobtn"
                        width: tab.width * 0.28

                        TvLabel {
                            element: "viewersidebarsettingsisobtnlabel"
                            anchors.centerIn: parent
                            fallback: "ISO 100"
                        }
                    }

                    TvButton {
                        element: "viewersidebarsettingsaperturebtn"
                        width: tab.width * 0.28
                        caption: "Aperture"
                    }
                }
            }
        }
    }

    Item {
        width: tab.width
        height: Theme.margin
    }
}
