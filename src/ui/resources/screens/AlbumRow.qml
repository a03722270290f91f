import QtQuick
import Tervalo
import Tervalo.Controls

// A package of the scanner's list as a row: its editable name (renamed when editing ends), and
// in multi-select mode its selection box and tick, otherwise its delete button. A tap on it is
// the list's item event for its row.
Rectangle {
    id: row

    required property int index
    required property string modelData
    // The scanner's list and its item event.
    required property ElementObject list

    width: ListView.view.width
    height: Theme.rowHeight
    radius: Theme.radius
    color: rowArea.pressed ? Theme.buttonPressed : Theme.rowFace

    MouseArea {
        id: rowArea

        anchors.fill: parent
        onClicked: row.list.userItem(row.index)
    }

    TvTextField {
        element: "lidarfilelistnameinput." + row.index
        commitOnFinish: true
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacing
        anchors.right: rowActions.left
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.touch
    }

    Row {
        id: rowActions

        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing

        Item {
            width: Theme.touch
            height: Theme.touch

            TvSelectionBox {
                element: "lidarfilelistmultiselector." + row.index
                anchors.centerIn: parent
            }

            TvTick {
                element: "lidarfilelistmultiselected." + row.index
                anchors.centerIn: parent
            }
        }

        TvIconButton {
            element: "lidarfilelistfiledelete." + row.index
            icon: "icon/delete"
            width: Theme.touch
            height: Theme.touch
        }
    }
}
