import QtQuick
import Tervalo.Controls

// The bottom of the saved-run viewer: the progress of a read or a crop, and the crop buttons.
Item {
    id: bottom

    // Reading a run or cropping it: the work's progress.
    TvProgressBar {
        element: "filealbumviewerloadprogress"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: cropRow.top
        anchors.bottomMargin: Theme.margin
        width: bottom.width * 0.4
    }

    // The crop buttons along the bottom of the saved-run viewer: undo the last vertex, leave,
    // apply the polygon, undo the last crop, and done (the save dialog).
    Row {
        id: cropRow

        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: Theme.margin
        spacing: Theme.margin

        TvIconButton {
            element: "viewercutsectionreturn"
            icon: "icon/undo"
        }

        TvIconButton {
            element: "viewercutsectioncancel"
            icon: "icon/close"
        }

        TvIconButton {
            element: "viewercutsectionconfirm"
            icon: "icon/ok"
        }

        TvIconButton {
            element: "viewercropreturn"
            icon: "icon/back"
        }

        TvIconButton {
            element: "filealbumviewercropdone"
            icon: "icon/saveasnew"
        }
    }
}
