import QtQuick
import Tervalo.Controls

// Control points: the button that opens the bar, and the bar on the left (left offset -40 %
// when closed) with its list of points.
Item {
    id: points

    TvIconButton {
        element: "viewershowcontrolpointbtn"
        icon: "icon/controlpoint_list"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin
    }

    TvPanel {
        element: "viewercontrolpointbar"
        x: points.width * offLeft / 100
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: points.width * 0.3
        color: Theme.panel

        Behavior on x {
            NumberAnimation { duration: Theme.slide }
        }

        Row {
            id: pointButtons

            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvButton {
                element: "viewersetcontrolpointbtn"
                width: Math.max(implicitWidth, Theme.touch * 2.4)
                faceColor: Theme.accentDim
            }

            Item {
                width: Theme.touch
                height: Theme.touch

                TvPanel {
                    element: "viewercontrolpointlistviewreorderableselect"
                    anchors.fill: parent
                    radius: Theme.radius
                    color: Theme.accentDim
                    blocksInput: false
                }

                TvIconButton {
                    element: "viewercontrolpointlistviewreorderablebtn"
                    icon: "icon/reorder"
                    anchors.fill: parent
                    faceColor: Theme.transparent
                }
            }
        }

        TvListView {
            element: "viewercontrolpointlistview"
            anchors.top: pointButtons.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.margin
        }
    }
}
