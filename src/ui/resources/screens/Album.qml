import QtQuick

// The album of runs (device and phone lists) and the saved-run viewer with its crop dialogs,
// one file each. They open over the start screen; the controller shows them.
Item {
    AlbumPage {
        anchors.fill: parent
    }

    RunInfoPanel {
        anchors.fill: parent
    }

    SavedRunViewer {
        anchors.fill: parent
    }

    SavedRunSideBar {
        anchors.fill: parent
    }

    CropBar {
        anchors.fill: parent
    }

    CropDialogs {
        anchors.fill: parent
    }
}
