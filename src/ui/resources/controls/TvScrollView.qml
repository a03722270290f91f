import QtQuick
import QtQuick.Controls.Basic

// A scroll view element: its content (the children given to it) scrolls vertically. When the
// controller reads the scroll (`reportsScroll`), a press on it is raised as the element's
// pointer down and the position as its value change, a fraction 0..1 of the scrollable range.
TvItem {
    id: root

    default property alias content: column.data
    property alias spacing: column.spacing
    property bool reportsScroll: false
    property alias flickable: flick

    kind: "scrollview"

    Flickable {
        id: flick

        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: {
            if (root.reportsScroll && movingVertically) {
                let range = contentHeight - height
                root.el.userValue(range > 0 ? Math.min(1, Math.max(0, contentY / range)) : 0)
            }
        }

        ScrollBar.vertical: ScrollBar {
            // Always drawn when the content is taller than the view: the sign that it scrolls.
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column

            width: flick.width
            spacing: Theme.spacing
        }
    }

    // Sees the press over the flickable without taking the drag from it.
    Item {
        anchors.fill: parent
        visible: root.reportsScroll

        PointHandler {
            onActiveChanged: {
                if (active)
                    root.el.pointerDown()
            }
        }
    }
}
