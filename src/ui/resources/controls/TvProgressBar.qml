import QtQuick

// A progress bar element: `value` within `low`..`high`, with an optional title text above.
TvItem {
    id: root

    property color barColor: Theme.accent
    // Whether the bar shows its element's text above itself; a bar whose text a label beside it
    // already shows (the storage in the top bar) leaves it off.
    property bool showsTitle: false
    readonly property real fraction: el.high > el.low
                                     ? Math.max(0, Math.min(1, (el.value - el.low) / (el.high - el.low)))
                                     : 0

    kind: "progressbar"
    implicitHeight: Math.max(6, Theme.touch * 0.14)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.line

        Rectangle {
            width: parent.width * root.fraction
            height: parent.height
            radius: parent.radius
            color: root.barColor
        }
    }

    // The title the controller writes (an upload's "37.5 %.."), above the bar's right end.
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.top
        anchors.bottomMargin: Theme.margin * 0.5
        visible: root.showsTitle && root.el.text !== ""
        text: root.el.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormal
    }
}
