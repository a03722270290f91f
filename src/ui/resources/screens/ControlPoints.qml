import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// Control points: the button that opens the bar, and the bar on the left (left offset -40 %
// when closed) with its list of points.
Item {
    id: points

    TvIconButton {
        element: "viewershowcontrolpointbtn"
        icon: "icon/controlpoint_list"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin
    }

    TvPanel {
        element: "viewercontrolpointbar"
        x: points.width * offLeft / 100
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: points.width * 0.3
        color: Theme.panel

        Behavior on x {
            NumberAnimation { duration: Theme.slide }
        }

        Row {
            id: pointButtons

            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvButton {
                element: "viewersetcontrolpointbtn"
                width: Math.max(implicitWidth, Theme.touch * 2.4)
                faceColor: Theme.accentDim
            }

            Item {
                width: Theme.touch
                height: Theme.touch

                TvPanel {
                    element: "viewercontrolpointlistviewreorderableselect"
                    anchors.fill: parent
                    radius: Theme.radius
                    color: Theme.accentDim
                    blocksInput: false
                }

                TvIconButton {
                    element: "viewercontrolpointlistviewreorderablebtn"
                    icon: "icon/reorder"
                    anchors.fill: parent
                    faceColor: Theme.transparent
                }
            }
        }

        // Each row: the point's number and time ("controlpointinfotext": a tap flies the view
        // there) and its delete button ("controlpointdelete"). In reorder mode a row is dragged
        // with the mouse or a finger and dropped on the row whose place it takes.
        TvListView {
            id: pointList

            element: "viewercontrolpointlistview"
            rowDelegate: pointRow
            anchors.top: pointButtons.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.margin

            // qmllint disable unqualified
            Component {
                id: pointRow

                Item {
                    id: row

                    required property int index
                    required property string modelData

                    width: ListView.view.width
                    height: Theme.rowHeight
                    z: dragArea.dragging ? 2 : 1

                    Rectangle {
                        id: face

                        width: row.width
                        height: row.height
                        y: dragArea.dragging ? dragArea.offset : 0
                        radius: Theme.radius
                        color: dragArea.pressed ? Theme.buttonPressed : Theme.rowFace
                        border.width: pointList.el.reorderable ? 1 : 0
                        border.color: Theme.accent

                        Text {
                            objectName: "controlpointinfotext"
                            anchors.fill: parent
                            anchors.leftMargin: Theme.margin
                            anchors.rightMargin: Theme.touch
                            text: row.modelData
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontNormal
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }

                        MouseArea {
                            id: dragArea

                            property real startY: 0
                            property real offset: 0
                            readonly property bool dragging: pressed && pointList.el.reorderable

                            anchors.fill: parent
                            anchors.rightMargin: Theme.touch
                            preventStealing: pointList.el.reorderable
                            onPressed: mouse => {
                                startY = mapToItem(row, mouse.x, mouse.y).y;
                                offset = 0;
                            }
                            onPositionChanged: mouse => {
                                offset = mapToItem(row, mouse.x, mouse.y).y - startY;
                            }
                            onReleased: mouse => {
                                const view = row.ListView.view;
                                const at = mapToItem(view.contentItem, mouse.x, mouse.y);
                                const y = Math.max(0, Math.min(at.y, view.contentHeight - 1));
                                const to = view.indexAt(Theme.margin, y);
                                offset = 0;
                                if (pointList.el.reorderable && to >= 0 && to !== row.index)
                                    pointList.el.userItemMoved(row.index, to);
                            }
                            onClicked: {
                                if (!pointList.el.reorderable)
                                    pointList.el.userItem(row.index);
                            }
                        }

                        Rectangle {
                            objectName: "controlpointdelete"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Theme.touch
                            height: parent.height
                            radius: Theme.radius
                            color: deleteArea.pressed ? Theme.buttonPressed : Theme.transparent

                            Image {
                                anchors.centerIn: parent
                                width: parent.height * 0.5
                                height: width
                                source: Elements.iconUrl("icon/delete")
                                sourceSize.width: width
                                sourceSize.height: height
                            }

                            MouseArea {
                                id: deleteArea

                                anchors.fill: parent
                                onClicked: pointList.el.userItemAction(row.index)
                            }
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
