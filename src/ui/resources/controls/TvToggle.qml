import QtQuick
import QtQuick.Controls.Basic

// A toggle element: shows `checked`; the user's change is raised as the element's value change.
TvItem {
    id: root

    kind: "toggle"
    implicitWidth: Theme.touch * 1.6
    implicitHeight: Theme.touch

    Switch {
        id: control

        anchors.centerIn: parent
        checked: root.el.checked
        onToggled: root.el.userChecked(checked)

        indicator: Rectangle {
            x: control.leftPadding
            y: (control.height - height) / 2
            implicitWidth: Theme.touch * 1.3
            implicitHeight: Theme.touch * 0.62
            radius: height / 2
            color: control.checked ? Theme.accent : Theme.line
            opacity: root.enabled ? 1 : 0.45

            Rectangle {
                x: control.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: parent.height - 6
                height: width
                radius: width / 2
                color: Theme.text

                Behavior on x {
                    NumberAnimation { duration: Theme.fade }
                }
            }
        }
    }

    Connections {
        function onChanged() {
            if (control.checked !== root.el.checked)
                control.checked = root.el.checked
        }

        target: root.el
    }
}
