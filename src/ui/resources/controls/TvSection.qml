import QtQuick

// A heading line between groups of rows in a side-bar tab.
Item {
    default property alias heading: slot.data

    width: parent ? parent.width : 0
    height: Theme.rowHeight * 0.8

    Item {
        id: slot

        anchors.fill: parent
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        height: 1
        color: Theme.line
    }
}
