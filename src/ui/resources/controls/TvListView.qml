import QtQuick
import QtQuick.Controls.Basic

// A list view element: one row per entry of the element's items. A tap on a row raises the
// element's click with the row's index as its value (userValue, then click).
TvItem {
    id: root

    property Component rowDelegate: defaultRow

    kind: "listview"

    Component {
        id: defaultRow

        Rectangle {
            required property int index
            required property string modelData

            width: ListView.view.width
            height: Theme.rowHeight
            color: rowArea.pressed ? Theme.buttonPressed : "#14ffffff"
            radius: Theme.radius

            Text {
                anchors.fill: parent
                anchors.leftMargin: Theme.margin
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
                onClicked: {
                    root.el.userValue(parent.index)
                    root.el.click()
                }
            }
        }
    }

    ListView {
        anchors.fill: parent
        clip: true
        spacing: 5
        model: root.el.items
        delegate: root.rowDelegate

        ScrollBar.vertical: ScrollBar {}
    }
}
