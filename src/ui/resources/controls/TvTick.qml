import QtQuick

// The tick over a selection box when its row or tile is chosen: an image element of the element
// model, drawn by the layout.
TvItem {
    kind: "image"
    width: Theme.touch * 0.5
    height: width

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: Theme.accent

        Text {
            anchors.centerIn: parent
            text: "\u2713"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: parent.height * 0.8
            font.bold: true
        }
    }
}
