import QtQuick
import Tervalo.Controls

// Forest mode: the option panel on the left (x 0..0.3, y 0.2..0.6 of the window; left offset
// -30 % when closed) with the slice, rotation and zoom stick, the mark button with its armed
// ring, the tag naming panel (x 0.35..0.65, y 0.2..0.7 from the bottom) and the tag-list import
// panel with its history.
Item {
    id: forest

    TvIconButton {
        element: "viewerforestmodeoptionbtn"
        icon: "icon/forest"
        anchors.left: parent.left
        // Beside the point-size strip, which takes the left edge from 30 % to 80 % of the height.
        anchors.leftMargin: Theme.margin * 2 + Theme.touch * 1.3
        y: forest.height * 0.55
    }

    TvPanel {
        element: "viewerforestmodeoptionvisualelement"
        reportsRect: true
        x: forest.width * offLeft / 100
        y: forest.height * 0.2
        width: forest.width * 0.3
        height: forest.height * 0.4
        radius: Theme.radius
        color: Theme.panel

        Behavior on x {
            NumberAnimation { duration: Theme.slide }
        }

        TvIconButton {
            element: "viewerforestmodeoptioninbtn"
            icon: "icon/back"
            faceColor: Theme.transparent
            anchors.top: parent.top
            anchors.right: parent.right
            width: Theme.touch
            height: Theme.touch
        }

        Column {
            anchors.fill: parent
            anchors.topMargin: Theme.touch
            anchors.margins: Theme.spacing
            spacing: Theme.spacing

            TvPanel {
                element: "viewerforestmodeplatoptionvisualelement"
                width: parent.width
                height: Theme.rowHeight * 2

                TvTextField {
                    element: "forestmodeoptionplatrangeinput"
                    width: parent.width * 0.3
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }

                TvToggle {
                    element: "forestmodeoptionplatcustomtoggle"
                    anchors.right: parent.right
                }

                TvSlider {
                    element: "forestmodeoptionplatslider"
                    anchors.bottom: parent.bottom
                    width: parent.width
                }
            }

            TvPanel {
                element: "viewerforestmodeoptionrotationvisualelement"
                width: parent.width
                height: Theme.rowHeight

                TvLabel {
                    element: "viewerforestmodeoptionrotaionlabel"
                    width: parent.width * 0.3
                    height: parent.height
                }

                TvSlider {
                    element: "viewerforestmodeoptionrotaionslider"
                    anchors.right: parent.right
                    width: parent.width * 0.68
                }
            }

            TvPanel {
                element: "viewerforestmodeoptionjoystickvisualelement"
                width: parent.width
                height: Theme.rowHeight

                TvLabel {
                    element: "viewerforestmodeoptionscalelabel"
                    width: parent.width * 0.3
                    height: parent.height
                }

                TvSlider {
                    element: "viewerforestmodeoptionscaleslider"
                    anchors.right: parent.right
                    width: parent.width * 0.68
                    springLoaded: true
                }
            }

            TvScrollView {
                element: "viewerforestmodeoptionscrollview"
                width: parent.width
                height: Theme.rowHeight
            }
        }
    }

    // The mark button left of the start/stop column; its ring shows while it is armed.
    Item {
        anchors.right: parent.right
        anchors.rightMargin: Theme.iconButton * 2.5
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.touch * 1.4
        height: Theme.touch * 1.4

        TvPanel {
            element: "forestmodeoptionmarkvisualelement"
            anchors.fill: parent
            radius: width / 2
            color: Theme.transparent
            border.color: Theme.accent
            border.width: 4
        }

        TvButton {
            element: "forestmodeoptionmarkbtn"
            anchors.centerIn: parent
            width: Theme.touch
            height: Theme.touch
            caption: "\u271A"
        }
    }

    TvPanel {
        element: "forestmodetagmarkpanel"
        reportsRect: true
        x: forest.width * 0.35
        y: forest.height * 0.3
        width: forest.width * 0.3
        height: forest.height * 0.5
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1

        // Top 15 %: the name and its confirm; middle 70 %: the quick tags; bottom 15 %: delete.
        Item {
            id: nameRow

            anchors.top: parent.top
            width: parent.width
            height: parent.height * 0.15

            TvTextField {
                element: "forestmodetagmarkinput"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width * 0.7
            }

            TvButton {
                element: "forestmodetagmarkconfirmbtn"
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width * 0.24
                faceColor: Theme.accent
            }
        }

        TvListView {
            element: "forestmodetagmarkbtnarea"
            anchors.top: nameRow.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.spacing
            height: parent.height * 0.7 - Theme.spacing * 2
        }

        TvButton {
            element: "forestmodetagmarkdeletebtn"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.spacing
            width: parent.width * 0.4
        }
    }

    // The tag-list import panel: x and y 0.25..0.75.
    TvPanel {
        element: "customtagimportoptionvisualelement"
        reportsRect: true
        x: forest.width * 0.25
        y: forest.height * 0.25
        width: forest.width * 0.5
        height: forest.height * 0.5
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1

        TvLabel {
            id: importTitle

            element: "customtagimportoptionselectfilelabel"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            pixelSize: Theme.fontLarge
        }

        TvButton {
            element: "customtagimportoptionexitbtn"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacing
            flat: true
        }

        TvTextField {
            id: importPath

            element: "customtagimportoptionpathinput"
            anchors.top: importTitle.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.margin
        }

        TvListView {
            element: "customtagimportoptionhistorylist"
            anchors.top: importPath.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: importButtons.top
            anchors.margins: Theme.margin
        }

        Row {
            id: importButtons

            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin

            TvButton {
                element: "customtagimportoptionselectbtn"
            }

            TvButton {
                element: "customtagimportoptionconfirmbtn"
                faceColor: Theme.accent
            }
        }
    }
}
