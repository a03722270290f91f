import QtQuick
import QtQuick.Controls.Basic

// A list view element: one row per entry of the element's items. A tap on a row raises the
// element's item event for that row. Rows of a list with selectors show a selection box and,
// when ticked, its tick.
TvItem {
    id: root

    property Component rowDelegate: defaultRow

    kind: "listview"

    // Qt 6.4's qmllint takes the document's ids used inside a delegate for
    // unqualified names.
    // qmllint disable unqualified
    Component {
        id: defaultRow

        Rectangle {
            required property int index
            required property string modelData

            width: ListView.view.width
            height: Theme.rowHeight
            color: rowArea.pressed ? Theme.buttonPressed : Theme.rowFace
            radius: Theme.radius

            Rectangle {
                id: selector

                anchors.right: parent.right
                anchors.rightMargin: Theme.margin
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.touch * 0.5
                height: width
                radius: 3
                color: Theme.transparent
                border.color: Theme.text
                border.width: 2
                visible: root.el.itemSelectors

                Text {
                    anchors.centerIn: parent
                    text: "\u2713"
                    color: Theme.accent
                    font.pixelSize: parent.height
                    font.bold: true
                    visible: root.el.itemChecked[parent.parent.index] === true
                }
            }

            Text {
                anchors.fill: parent
                anchors.leftMargin: Theme.margin
                anchors.rightMargin: Theme.touch
                text: parent.modelData
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontNormal
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
            }

            MouseArea {
                id: rowArea

                anchors.fill: parent
                onClicked: root.el.userItem(parent.index)
            }
        }
    }
    // qmllint enable unqualified

    ListView {
        anchors.fill: parent
        clip: true
        spacing: 5
        model: root.el.items
        delegate: root.rowDelegate

        ScrollBar.vertical: ScrollBar {}
    }
}
