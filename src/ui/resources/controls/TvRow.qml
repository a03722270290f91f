import QtQuick

// One row of a side-bar tab: a caption on the left, the controls on the right.
Item {
    id: root

    default property alias controls: controlsRow.data
    property alias caption: captionSlot.data

    width: parent ? parent.width : 0
    height: Math.max(Theme.rowHeight, controlsRow.implicitHeight)

    Item {
        id: captionSlot

        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.36
        height: Theme.rowHeight
    }

    Row {
        id: controlsRow

        anchors.left: captionSlot.right
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing
        layoutDirection: Qt.RightToLeft
    }
}
