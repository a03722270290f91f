import QtQuick

// A radio-button group element: one choice per entry of the element's items; the chosen one
// is the element's value (its index). A choice by the user is raised as a value change.
TvItem {
    id: root

    kind: "radiogroup"
    implicitHeight: flow.implicitHeight

    Flow {
        id: flow

        width: parent.width
        spacing: Theme.spacing

        // Qt 6.4's qmllint takes the document's ids used inside a delegate for
        // unqualified names.
        // qmllint disable unqualified
        Repeater {
            model: root.el.items

            Rectangle {
                required property int index
                required property string modelData

                width: Math.max(Theme.touch * 1.6, choice.implicitWidth + 2 * Theme.margin)
                height: Theme.touch
                radius: Theme.radius
                color: index === Math.round(root.el.value) ? Theme.accentDim : Theme.buttonFace
                border.width: index === Math.round(root.el.value) ? 2 : 0
                border.color: Theme.accent

                Text {
                    id: choice

                    anchors.centerIn: parent
                    text: parent.modelData
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormal
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.el.userValue(parent.index)
                }
            }
        }
        // qmllint enable unqualified
    }
}
