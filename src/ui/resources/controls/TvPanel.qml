import QtQuick

// A container element: a panel, pop-up, tab or highlight. A panel with a face (`color`)
// takes the presses on it, so that a press on its empty parts does not reach the 3D view
// below; a bare grouping (transparent) lets them through.
TvItem {
    id: root

    property alias color: face.color
    property alias radius: face.radius
    property alias border: face.border
    property bool blocksInput: face.color.a > 0

    kind: "container"

    Rectangle {
        id: face

        anchors.fill: parent
        color: Theme.transparent
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.blocksInput
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
}
