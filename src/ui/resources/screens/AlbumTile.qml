import QtQuick
import Tervalo
import Tervalo.Controls

// A run of the phone's list as a tile: its thumbnail with the run's duration over it and its
// name below; in multi-select mode its selection box and its tick. A tap on it is the list's
// item event for its row.
Item {
    id: tile

    required property int index
    required property string modelData
    // The phone's list: its rows' ticks and its item event.
    required property ElementObject list

    Rectangle {
        id: tileFace

        anchors.fill: parent
        anchors.margins: Theme.spacing / 2
        radius: Theme.radius
        color: tileArea.pressed ? Theme.buttonPressed : Theme.rowFace
        border.width: tile.list.itemChecked[tile.index] === true ? 2 : 0
        border.color: Theme.accent

        MouseArea {
            id: tileArea

            anchors.fill: parent
            onClicked: tile.list.userItem(tile.index)
        }

        TvImage {
            id: thumbnail

            element: "gridmulticontainer." + tile.index
            icon: "icon/gallery"
            fillMode: Image.PreserveAspectCrop
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.spacing / 2
            height: width
            clip: true
        }

        Rectangle {
            anchors.left: thumbnail.left
            anchors.bottom: thumbnail.bottom
            anchors.margins: Theme.spacing / 2
            width: duration.label.implicitWidth + Theme.spacing * 2
            height: duration.label.implicitHeight + Theme.spacing / 2
            radius: Theme.radius / 2
            color: Theme.shade
            visible: duration.label.text !== ""

            TvLabel {
                id: duration

                element: "gridfiletime." + tile.index
                anchors.centerIn: parent
                pixelSize: Theme.fontSmall
            }
        }

        TvLabel {
            element: "gridfilename." + tile.index
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.spacing
            anchors.rightMargin: Theme.spacing
            height: Theme.rowHeight * 0.8
            horizontalAlignment: Text.AlignHCenter
            pixelSize: Theme.fontSmall
            label.elide: Text.ElideMiddle
        }

        TvSelectionBox {
            element: "gridmultiselector." + tile.index
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacing
        }

        TvTick {
            element: "gridmultiselected." + tile.index
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacing
        }
    }
}
