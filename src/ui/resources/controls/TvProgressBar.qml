import QtQuick

// A progress bar element: `value` within `low`..`high`, with an optional title text above.
TvItem {
    id: root

    property color barColor: Theme.accent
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
}
