import QtQuick
import Tervalo.Controls

// The crop's dialogs: what to do with a crop when it is done (save, save as new) and when the
// viewer is left with a crop not saved (discard, save).
Item {
    id: dialogs

    TvDialogFace {
        element: "cutsectionoptiontab"
        anchors.centerIn: parent
        width: dialogs.width * 0.4
        height: dialogs.height * 0.3

        TvLabel {
            element: "cutsectionoptionmsglabel"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: Theme.margin
            pixelSize: Theme.fontLarge
        }

        TvIconButton {
            element: "cutsectionoptionquit"
            icon: "icon/close"
            faceColor: Theme.transparent
            anchors.top: parent.top
            anchors.right: parent.right
            width: Theme.touch
            height: Theme.touch
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin

            TvButton {
                element: "cutsectionoptionsave"
            }

            TvButton {
                element: "cutsectionoptionsaveasnew"
            }
        }
    }

    TvDialogFace {
        element: "cutsectionexittab"
        anchors.centerIn: parent
        width: dialogs.width * 0.4
        height: dialogs.height * 0.3

        TvLabel {
            element: "cutsectionexitmsglabel"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: Theme.margin
            pixelSize: Theme.fontLarge
        }

        TvIconButton {
            element: "cutsectionexitquit"
            icon: "icon/close"
            faceColor: Theme.transparent
            anchors.top: parent.top
            anchors.right: parent.right
            width: Theme.touch
            height: Theme.touch
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin

            TvButton {
                element: "cutsectionexitdiscard"
            }

            TvButton {
                element: "cutsectionexitsave"
            }
        }
    }
}
