import QtQuick

// A label element: its text, in the model's colour when the controller set one.
TvItem {
    id: root

    property alias label: label
    property alias font: label.font
    property alias horizontalAlignment: label.horizontalAlignment
    property alias wrapMode: label.wrapMode
    property color defaultColor: Theme.text
    property real pixelSize: Theme.fontNormal
    // The layout's text while the controller has written none.
    property string fallback: ""

    kind: "label"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label

        anchors.fill: parent
        text: root.el.text !== "" ? root.el.text : root.fallback
        color: root.el.hasColour ? root.el.colour : root.defaultColor
        font.family: Theme.fontFamily
        font.pixelSize: root.pixelSize
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
