import QtQuick
import Tervalo.Controls
import Tervalo.Map

// The map: the tiles that cover the view over a plain grid of their outlines, the RTK marker
// and the phone's marker with their positions, and the note on the tiles (their attribution,
// or that there are none). A drag pans, the wheel and a pinch zoom about the pointer.
Item {
    id: map

    property point last

    function fitView() {
        if (visible && width > 0 && height > 0)
            MapData.setViewSize(width, height)
    }

    clip: true
    onWidthChanged: fitView()
    onHeightChanged: fitView()
    onVisibleChanged: fitView()
    Component.onCompleted: fitView()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Repeater {
        model: MapData.tiles

        delegate: Item {
            id: tile

            required property var modelData

            x: modelData.x
            y: modelData.y
            width: modelData.size
            height: modelData.size

            Rectangle {
                anchors.fill: parent
                color: Theme.transparent
                border.color: Theme.line
                border.width: 1
            }

            Image {
                anchors.fill: parent
                source: tile.modelData.source
                visible: status === Image.Ready
                asynchronous: true
                smooth: true
            }
        }
    }

    PinchArea {
        property real lastScale: 1

        anchors.fill: parent
        onPinchStarted: lastScale = 1
        onPinchUpdated: pinch => {
            MapData.zoomAt(Math.log2(pinch.scale / lastScale), pinch.center.x, pinch.center.y)
            lastScale = pinch.scale
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onPressed: mouse => map.last = Qt.point(mouse.x, mouse.y)
            onPositionChanged: mouse => {
                MapData.pan(mouse.x - map.last.x, mouse.y - map.last.y)
                map.last = Qt.point(mouse.x, mouse.y)
            }
            onWheel: wheel => MapData.zoomAt(wheel.angleDelta.y / 240, wheel.x, wheel.y)
        }
    }

    Repeater {
        model: MapData.markers

        delegate: Item {
            id: marker

            required property var modelData
            readonly property bool rtk: modelData.kind === "rtk"

            x: modelData.x
            y: modelData.y

            Rectangle {
                x: -width / 2
                y: -height / 2
                width: Theme.spacing * 2.5
                height: width
                radius: width / 2
                color: marker.rtk ? Theme.accent : Theme.warning
                border.color: Theme.text
                border.width: 2
            }

            // The RTK label left of its marker, the phone's right of it: close markers keep
            // both labels readable.
            Rectangle {
                x: marker.rtk ? -width - Theme.spacing * 2 : Theme.spacing * 2
                y: -height / 2
                width: markerLabel.implicitWidth + Theme.spacing * 2
                height: Theme.rowHeight * 0.6
                radius: Theme.radius / 2
                color: Theme.popup

                Text {
                    id: markerLabel

                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacing
                    text: marker.modelData.label
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Theme.rowHeight * 0.6
        color: Theme.bar

        Text {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing
            text: MapData.note
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
