import QtQuick
import QtQuick.Window
import Tervalo 1.0
import Tervalo.Render
import Tervalo.Controls

// The layout document: the live viewer with its 3D view at the base, its bars, buttons, side bar
// and pop-ups over it, the album and the manager pages, and the start screen on top. Every item
// shows one element of the element model by name; the controller decides what is shown.
Window {
    id: window

    width: 1280
    height: 720
    minimumWidth: 640
    minimumHeight: 320
    visible: true
    title: "Tervalo"
    color: Theme.background

    Binding {
        target: Theme
        property: "scale"
        value: Math.min(window.width / 1280, window.height / 720)
    }

    Binding {
        target: Theme
        property: "mm"
        value: Screen.pixelDensity > 0 ? Screen.pixelDensity : 3.78
    }

    Item {
        id: root

        property point pressAt

        anchors.fill: parent

        PointCloudView {
            id: view

            objectName: "pointcloudview"
            anchors.fill: parent
            Component.onCompleted: Elements.registerView(view)
        }

        Viewer {
            anchors.fill: parent
        }

        ControlPoints {
            anchors.fill: parent
        }

        ForestPanel {
            anchors.fill: parent
        }

        SideBar {
            anchors.fill: parent
        }

        Popups {
            anchors.fill: parent
        }

        // Map
        MapPanel {
            anchors.fill: parent
        }

        MainIndex {
            anchors.fill: parent
        }

        // The album and the manager open over the start screen.
        Album {
            anchors.fill: parent
        }

        Manager {
            anchors.fill: parent
        }

        Dialogs {
            anchors.fill: parent
        }

        // Sees every press and release before the controls do, without taking it: the
        // controller closes pop-ups on a press outside them and slide-in panels on a tap on the
        // 3D view (a press where no element is).
        Item {
            anchors.fill: parent
            z: 1000

            PointHandler {
                id: presses

                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onActiveChanged: {
                    if (active) {
                        root.pressAt = point.position
                        Elements.pointerPress(point.position.x / root.width,
                                              1 - point.position.y / root.height,
                                              Hit.interfaceItemAt(root, point.position.x, point.position.y, view) !== null)
                    } else {
                        Elements.pointerRelease(root.pressAt.x / root.width,
                                                1 - root.pressAt.y / root.height)
                    }
                }
            }
        }
    }
}
