import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The live viewer's pop-ups. Each tells the controller where it is drawn (reportsRect): a press
// outside it closes it.
Item {
    id: popups

    // Qt 6.4's qmllint takes the document's ids used inside an inline component for unqualified
    // names.
    // qmllint disable unqualified
    // Five rows share the pop-up's height.
    component PopupTitle: TvLabel {
        width: parent.width * 0.55
        height: (popups.height * 0.43 - 2 * Theme.margin) / 5
        defaultColor: Theme.textDim
    }

    component PopupValue: TvLabel {
        height: (popups.height * 0.43 - 2 * Theme.margin) / 5
        font.bold: true
    }
    // qmllint enable unqualified

    // Status pop-up: x 0.23..0.48, y 0.46..0.89 from the bottom.
    TvPanel {
        element: "statusdisplay"
        reportsRect: true
        x: popups.width * 0.23
        y: popups.height * 0.11
        width: popups.width * 0.25
        height: popups.height * 0.43
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1

        Column {
            anchors.fill: parent
            anchors.margins: Theme.margin

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerstatusstoragetitle"
                }

                PopupValue {
                    element: "viewerstatususedstoragelabel"
                }

                PopupValue {
                    element: "viewerstatusstrongslashlabel"
                    fallback: " / "
                }

                PopupValue {
                    element: "viewerstatustotalstoragelabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerstatustemperaturetitle"
                }

                // The temperature the top bar shows, repeated here.
                Text {
                    readonly property var temperature: Elements.element("viewercputemperaturelabel")

                    height: (popups.height * 0.43 - 2 * Theme.margin) / 5
                    verticalAlignment: Text.AlignVCenter
                    text: temperature.text !== "" && temperature.text !== "---"
                          ? temperature.text + " \u00B0C" : "---"
                    color: temperature.hasColour ? temperature.colour : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormal
                    font.bold: true
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerstatussdtitle"
                }

                PopupValue {
                    element: "viewerstatussdlabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerstatuslidartitle"
                }

                PopupValue {
                    element: "viewerstatuslidarlabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerstatuscameratitle"
                }

                PopupValue {
                    element: "viewerstatuscameralabel"
                }
            }
        }
    }

    // RTK status pop-up: x 0.5..0.75, y 0.46..0.89 from the bottom.
    TvPanel {
        element: "rtkstatusdisplay"
        reportsRect: true
        x: popups.width * 0.5
        y: popups.height * 0.11
        width: popups.width * 0.25
        // Map: a sixth row below the five, for the map button.
        height: popups.height * 0.43 + (popups.height * 0.43 - 2 * Theme.margin) / 5
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1

        Column {
            anchors.fill: parent
            anchors.margins: Theme.margin

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerrtkstatuslatitudetitle"
                }

                PopupValue {
                    element: "viewerrtkstatuslatitudelabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerrtkstatuslongitudetitle"
                }

                PopupValue {
                    element: "viewerrtkstatuslongitudelabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerrtkstatusaltitudetitle"
                }

                PopupValue {
                    element: "viewerrtkstatusaltitudelabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerrtkstatusqualitytitle"
                }

                PopupValue {
                    element: "viewerrtkstatusqualitylabel"
                }
            }

            Row {
                width: parent.width

                PopupTitle {
                    element: "viewerrtkstatusnumsvtitle"
                }

                PopupValue {
                    element: "viewerrtkstatusnumsvlabel"
                }
            }

            // Map
            TvButton {
                element: "viewerrtkstatusmapbtn"
                width: parent.width
                height: (popups.height * 0.43 - 2 * Theme.margin) / 5
            }
        }
    }

    // Clear confirmation: x 0.35..0.65, y 0.38..0.62.
    TvPanel {
        element: "viewerconfirmdeletetab"
        reportsRect: true
        x: popups.width * 0.35
        y: popups.height * 0.38
        width: popups.width * 0.3
        height: popups.height * 0.24
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1

        TvLabel {
            element: "viewerdeletetextlabel"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.margin
            height: parent.height - Theme.touch - 3 * Theme.margin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin * 2

            TvButton {
                element: "viewerdeleteconfirmyes"
                width: Theme.touch * 2.2
                faceColor: Theme.danger
            }

            TvButton {
                element: "viewerdeleteconfirmno"
                width: Theme.touch * 2.2
            }
        }
    }

    // The lost-link countdown during a run.
    TvPanel {
        element: "viewermappingalertvisualelement"
        anchors.horizontalCenter: parent.horizontalCenter
        y: popups.height * 0.2
        width: alertRow.implicitWidth + 4 * Theme.margin
        height: Theme.touch * 1.2
        radius: Theme.radius
        color: Theme.alarm

        Row {
            id: alertRow

            anchors.centerIn: parent
            spacing: Theme.spacing

            TvLabel {
                element: "viewermappingalertlabel"
                pixelSize: Theme.fontLarge
            }

            TvLabel {
                element: "viewermappingtimecountlabel"
                pixelSize: Theme.fontLarge
                font.bold: true
            }
        }
    }
}
