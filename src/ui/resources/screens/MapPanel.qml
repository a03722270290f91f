import QtQuick
import Tervalo.Controls

// The map over the viewer, opened by the RTK pop-up's map button.
TvPanel {
    element: "mappanel"
    color: Theme.panelSolid

    MapView {
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: buttons
        anchors.margins: -Theme.spacing
        radius: Theme.radius
        color: Theme.bar
    }

    Row {
        id: buttons

        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.spacing

        TvButton {
            element: "maplocationresetbtn"
            width: Theme.touch * 2
            height: Theme.touch
        }

        TvButton {
            element: "mapclosebtn"
            width: Theme.touch * 2
            height: Theme.touch
        }
    }
}
