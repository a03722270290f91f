import QtQuick
import QtQuick.Window
import Tervalo 1.0
import "hit.js" as Hit

// The base of every item that shows an element of the element model: it names the element and
// the kind it shows it as, takes the element's display (after its transition delay) and
// opacity, and answers location requests. The offsets are bound by each use, since what an
// offset moves depends on where the item is anchored.
Item {
    id: root

    required property string element
    property string kind: "container"
    readonly property var el: Elements.element(element)
    property bool shownNow: true
    readonly property real offLeft: el.left
    readonly property real offTop: el.top
    readonly property real offRight: el.right
    readonly property real offBottom: el.bottom
    // A pop-up that closes on a press outside it tells the controller where it is drawn.
    property bool reportsRect: false

    function applyDisplay() {
        if (el.display === shownNow) {
            delayTimer.stop()
            return
        }
        if (el.transitionDelay <= 0) {
            delayTimer.stop()
            shownNow = el.display
        } else if (!delayTimer.running) {
            delayTimer.interval = el.transitionDelay * 1000
            delayTimer.start()
        }
    }

    function reportRect() {
        if (reportsRect && Window.window)
            el.reportScreenRect(mapToItem(null, 0, 0, width, height), Qt.size(Window.width, Window.height))
    }

    visible: shownNow
    opacity: el.exists ? el.opacity : 1
    enabled: el.exists ? el.enabled : true
    Component.onCompleted: {
        shownNow = el.display
        Elements.claim(element, kind)
        reportRect()
    }
    onXChanged: reportRect()
    onYChanged: reportRect()
    onWidthChanged: reportRect()
    onHeightChanged: reportRect()

    Behavior on opacity {
        NumberAnimation { duration: Theme.fade }
    }

    Timer {
        id: delayTimer

        onTriggered: root.shownNow = root.el.display
    }

    Connections {
        function onChanged() {
            root.applyDisplay()
        }

        // Seen: shown, not faded out, and not covered by another element at its centre.
        function onLocationRequested() {
            let seen = root.visible && root.opacity > 0.05
            for (let p = root.parent; p && seen; p = p.parent)
                seen = p.visible && p.opacity > 0.05
            const centre = root.mapToItem(null, root.width / 2, root.height / 2)
            const content = root.Window.window ? root.Window.window.contentItem : null
            if (seen && content) {
                const top = Hit.interfaceItemAt(content, centre.x, centre.y, null)
                seen = top === null || Hit.within(top, root) || Hit.within(root, top)
            }
            root.el.reportLocation(centre, Qt.size(root.width, root.height), seen)
        }

        target: root.el
    }
}
