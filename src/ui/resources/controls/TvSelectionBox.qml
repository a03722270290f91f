import QtQuick

// A row's or a tile's selection box in multi-select mode: an image element of the element
// model, drawn by the layout.
TvItem {
    kind: "image"
    width: Theme.touch * 0.5
    height: width

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: Theme.shade
        border.color: Theme.text
        border.width: 2
    }
}
