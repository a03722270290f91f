import QtQuick
import Tervalo.Controls

// Forest mode: the option panel on the left (x 0..0.3, y 0.4..0.8 of the window; left offset
// -30 % when closed) with the cut plate, rotation and zoom sticks, the tag panel and the
// tag-list import dialog.
Item {
    id: forest

    TvIconButton {
        element: "viewerforestmodeoptionbtn"
        icon: "icon/forest"
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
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

        TvScrollView {
            element: "viewerforestmodeoptionscrollview"
            anchors.fill: parent
            anchors.topMargin: Theme.touch
            anchors.margins: Theme.spacing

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
                }
            }
        }
    }

    // The tag panel: x 0.35..0.65, y 0.2..0.7 from the bottom.
    TvPanel {
        element: "forestmodeoptionmarkvisualelement"
        reportsRect: true
        x: forest.width * 0.35
        y: forest.height * 0.3
        width: forest.width * 0.3
        height: forest.height * 0.5
        radius: Theme.radius
        color: Theme.popup

        TvButton {
            element: "forestmodeoptionmarkbtn"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.spacing
            caption: "\u2713"
        }
    }

    // The tag-list import dialog: x and y 0.25..0.75.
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
            element: "customtagimportoptionselectfilelabel"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            pixelSize: Theme.fontLarge
        }

        Row {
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
