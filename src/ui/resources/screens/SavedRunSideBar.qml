import QtQuick
import Tervalo.Controls

// The saved-run viewer's side bar: look, crop, height band, upload.
Item {
    id: sideBar

    component SideLabel: TvLabel {
        width: parent.width
        height: Theme.rowHeight * 0.8
    }

    // What the slider below sets.
    component SliderCaption: TvLabel {
        width: parent.width
        height: Theme.fontSmall * 1.4
        pixelSize: Theme.fontSmall
        defaultColor: Theme.textDim
    }

    // The viewer's side bar: look, crop, height band, upload. It slides in from the right
    // (right offset 0) and out of view at -20 %.
    TvPanel {
        element: "filealbumviewersidebar"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: sideBar.width * offRight / 100
        width: sideBar.width * 0.2
        color: Theme.panelSolid

        Behavior on anchors.rightMargin {
            NumberAnimation { duration: Theme.slide }
        }

        Flickable {
            anchors.fill: parent
            anchors.margins: Theme.spacing
            clip: true
            contentWidth: width
            contentHeight: sideColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: sideColumn

                width: parent.width
                spacing: Theme.spacing

                SideLabel {
                    element: "filealbumviewersidebareffectlabel"
                }

                SliderCaption {
                    element: "filealbumviewersidebaralphalabel"
                }

                TvSlider {
                    element: "filealbumvieweralpha"
                    width: parent.width
                }

                SliderCaption {
                    element: "filealbumviewersidebarpointsizelabel"
                }

                TvSlider {
                    element: "filealbumviewerpointsize"
                    width: parent.width
                }

                SideLabel {
                    element: "filealbumviewersidebarcroplabel"
                }

                Row {
                    spacing: Theme.spacing

                    TvButton {
                        element: "filealbumsidebarsectiondeletebtn"
                        width: Math.max(Theme.touch * 1.6, implicitWidth)
                    }

                    TvIconButton {
                        element: "filealbumviewersidebarsaveasnewbtn"
                        icon: "icon/saveasnew"
                        width: Theme.touch
                        height: Theme.touch
                    }
                }

                Row {
                    spacing: Theme.spacing

                    TvLabel {
                        element: "filealbumviewersidebarplanelabel"
                        height: Theme.touch
                    }

                    TvToggle {
                        element: "filealbumviewerplanetoggle"
                    }
                }

                Row {
                    spacing: Theme.spacing

                    TvTextField {
                        element: "filealbumviewerplaneinput"
                        commitOnFinish: true
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        width: sideColumn.width - planeUnit.width - Theme.spacing
                        height: Theme.touch
                    }

                    TvLabel {
                        id: planeUnit

                        element: "filealbumviewersidebarplanedislabel"
                        height: Theme.touch
                        defaultColor: Theme.textDim
                    }
                }

                // The band's slider: out of view (top offset 9) until the band is on (15).
                TvPanel {
                    id: bandSliderRow

                    element: "filealbumviewerplanesliderrow"
                    visible: shownNow && offTop > 12
                    width: parent.width
                    height: Theme.touch * 1.5

                    SliderCaption {
                        element: "filealbumviewersidebarplaneheightlabel"
                        anchors.top: parent.top
                    }

                    TvSlider {
                        element: "filealbumviewerplaneslider"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Theme.touch
                    }
                }

                Row {
                    spacing: Theme.spacing

                    TvLabel {
                        element: "filealbumviewersidebaruploadlabel"
                        height: Theme.touch
                        width: Math.min(implicitWidth, sideColumn.width - Theme.touch - Theme.spacing)
                    }

                    TvIconButton {
                        element: "filealbumviewersidebaruploadbtn"
                        icon: "icon/export"
                        width: Theme.touch
                        height: Theme.touch
                    }
                }

                SideLabel {
                    element: "filealbumviewersidebarsettingslabel"
                }
            }
        }
    }
}
