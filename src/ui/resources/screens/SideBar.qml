import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The viewer's side bar: 40 % of the window wide, slid in from the right (right offset 0 %)
// and out again (-40 %); five tabs, one scroll view each.
Item {
    id: bar

    TvPanel {
        id: sidebar

        element: "viewersidebar"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: bar.width * offRight / 100
        width: bar.width * 0.4
        color: Theme.panelSolid

        Behavior on anchors.rightMargin {
            NumberAnimation { duration: Theme.slide }
        }

        Row {
            id: tabs

            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: Theme.touch

            // Qt 6.4's qmllint takes the document's ids used inside an inline component for unqualified
            // names.
            // qmllint disable unqualified
            // The chosen tab's button (style class "selectedtab") has a bottom border of one
            // pixel and bold text.
            component Tab: TvButton {
                width: tabs.width / 5
                height: tabs.height
                flat: true
                pixelSize: Theme.fontSmall
                bold: el.classes.indexOf("selectedtab") >= 0

                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: 1
                    color: Theme.text
                    visible: parent.bold
                }
            }
            // qmllint enable unqualified

            Tab {
                element: "viewersidebardisplaybtn"
            }

            Tab {
                element: "viewersidebarconnectbtn"
            }

            Tab {
                element: "viewersidebarrtkbtn"
            }

            Tab {
                element: "viewersidebarmeshnetbtn"
            }

            Tab {
                element: "viewersidebaraboutbtn"
            }
        }

        Rectangle {
            anchors.top: tabs.bottom
            width: parent.width
            height: 1
            color: Theme.line
        }

        Item {
            id: pages

            anchors.top: tabs.bottom
            anchors.topMargin: Theme.spacing
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            DisplayTab {
                anchors.fill: parent
            }

            SettingsTab {
                anchors.fill: parent
            }

            TvScrollView {
                element: "viewersidebarrtkscrollview"
                anchors.fill: parent

                // The receiver's position as the RTK pop-up shows it.
                Repeater {
                    model: ["latitude", "longitude", "altitude", "quality", "numsv"]

                    Row {
                        required property string modelData
                        readonly property var title: Elements.element("viewerrtkstatus" + modelData + "title")
                        readonly property var value: Elements.element("viewerrtkstatus" + modelData + "label")

                        x: Theme.margin
                        height: Theme.rowHeight

                        Text {
                            width: Theme.touch * 3
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: parent.title.text
                            color: Theme.textDim
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontNormal
                        }

                        Text {
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: parent.value.text !== "" ? parent.value.text : "---"
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontNormal
                        }
                    }
                }
            }

            MeshNetTab {
                anchors.fill: parent
            }

            AboutTab {
                anchors.fill: parent
            }
        }
    }
}
