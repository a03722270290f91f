import QtQuick
import QtQuick.Window
import Tervalo 1.0

// The live view: the 3D cloud and its point counter.
Window {
    width: 1280
    height: 720
    visible: true
    title: "Tervalo"
    color: "#1a1a1e"

    PointCloudView {
        objectName: "pointcloudview"
        anchors.fill: parent
    }

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        color: "#a0000000"
        radius: 6
        width: counter.width + 24
        height: counter.height + 14

        Column {
            id: counter
            anchors.centerIn: parent
            spacing: 2
            Text {
                color: "white"
                font.pixelSize: 20
                text: "Points: " + liveView.pointCount.toLocaleString(Qt.locale("C"), 'f', 0)
            }
            Text {
                color: liveView.bound ? "#7fdc7f" : "#dc9f7f"
                font.pixelSize: 14
                text: liveView.linkText
            }
        }
    }
}
