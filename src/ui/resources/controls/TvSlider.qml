import QtQuick
import QtQuick.Controls.Basic

// A slider element: `value` within `low`..`high`; the user's moves are raised as value changes.
// `ticks` draws marks along the track (the controller asks for them on one slider).
TvItem {
    id: root

    property int ticks: 0
    property real stepSize: 0
    // A spring-loaded stick (forest mode's zoom): holding it raises the element's pointer enter,
    // letting go its pointer leave, on which the controller springs it back.
    property bool springLoaded: false

    kind: "slider"
    implicitWidth: Theme.touch * 4
    implicitHeight: Theme.touch

    Slider {
        id: control

        anchors.fill: parent
        from: root.el.low
        to: root.el.high > root.el.low ? root.el.high : root.el.low + 1
        value: root.el.value
        stepSize: root.stepSize
        onMoved: root.el.userValue(value)
        onPressedChanged: {
            if (root.springLoaded)
                pressed ? root.el.pointerEnter() : root.el.pointerLeave()
        }

        background: Rectangle {
            x: control.leftPadding
            y: control.topPadding + control.availableHeight / 2 - height / 2
            width: control.availableWidth
            height: Math.max(4, Theme.touch * 0.1)
            radius: height / 2
            color: Theme.line

            Rectangle {
                width: control.visualPosition * parent.width
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }

            // Qt 6.4's qmllint takes the document's ids used inside a delegate for
            // unqualified names.
            // qmllint disable unqualified
            Repeater {
                model: root.ticks

                Rectangle {
                    x: index / (root.ticks - 1) * (parent.width - 1)
                    y: parent.height + 2
                    width: 1
                    height: 3 * Theme.scale + 2
                    color: Theme.sliderTick
                }
            }
            // qmllint enable unqualified
        }

        handle: Rectangle {
            x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
            y: control.topPadding + control.availableHeight / 2 - height / 2
            width: Theme.touch * 0.55
            height: width
            radius: width / 2
            color: control.pressed ? Theme.accent : Theme.text
        }
    }

    Connections {
        function onChanged() {
            if (!control.pressed && control.value !== root.el.value)
                control.value = root.el.value
        }

        target: root.el
    }
}
