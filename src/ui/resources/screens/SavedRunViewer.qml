import QtQuick
import Tervalo.Controls

// The saved-run viewer over the 3D view: its top bar with the run's information, and its
// floating buttons.
Item {
    id: viewer

    // The saved-run viewer's top bar: back to the album and the run's name on the left, the
    // crop's invert and the path and colour buttons on the right; the run's information below
    // it. It slides up out of view (top offset -12 %) with the head-up display off or the side
    // bar open.
    TvPanel {
        id: viewerBar

        element: "filealbumviewertopbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: viewer.height * offTop / 100
        height: Theme.topBar
        color: Theme.bar

        Behavior on anchors.topMargin {
            NumberAnimation { duration: Theme.slide }
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing

            TvIconButton {
                element: "filealbumviewerback"
                icon: "icon/back"
                faceColor: Theme.transparent
                width: Theme.topBar
                height: Theme.topBar
            }

            TvTextField {
                element: "filealbumviewerfilename"
                commitOnFinish: true
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(Theme.touch * 3, viewer.width * 0.24)
                height: Theme.touch
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing

            TvButton {
                element: "filealbumviewercropinvert"
                height: Theme.touch
            }

            TvIconButton {
                element: "filealbumviewerhistorypath"
                icon: "icon/historypath_show"
                width: Theme.touch
                height: Theme.touch
            }

            TvIconButton {
                element: "filealbumviewerrendermode"
                icon: "icon/Intensity"
                width: Theme.touch
                height: Theme.touch
            }
        }

        TvPanel {
            element: "filealbumviewerinfo"
            anchors.left: parent.left
            anchors.top: parent.bottom
            anchors.margins: Theme.spacing
            width: infoColumn.implicitWidth + 2 * Theme.margin
            height: infoColumn.implicitHeight + 2 * Theme.spacing
            radius: Theme.radius
            color: Theme.bar

            Column {
                id: infoColumn

                anchors.left: parent.left
                anchors.leftMargin: Theme.margin
                anchors.verticalCenter: parent.verticalCenter

                TvLabel {
                    element: "filealbumviewerinfoname"
                    width: Math.min(implicitWidth, viewer.width * 0.3)
                }

                TvLabel {
                    element: "filealbumviewerinfopoints"
                    width: Math.min(implicitWidth, viewer.width * 0.3)
                    pixelSize: Theme.fontSmall
                    defaultColor: Theme.textDim
                }

                TvLabel {
                    element: "filealbumviewerinfodate"
                    width: Math.min(implicitWidth, viewer.width * 0.3)
                    pixelSize: Theme.fontSmall
                    defaultColor: Theme.textDim
                }

                // Georeference: the run's fit to its RTK fixes.
                TvLabel {
                    element: "filealbumviewerinfogeoref"
                    width: Math.min(implicitWidth, viewer.width * 0.45)
                    pixelSize: Theme.fontSmall
                    defaultColor: Theme.textDim
                }
            }
        }
    }

    // The viewer's floating buttons on the right: side bar, head-up display, camera reset.
    Column {
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.margin

        TvIconButton {
            element: "filealbumviewershowsidebarbtn"
            icon: "icon/menu"
        }

        TvIconButton {
            element: "filealbumviewerhud"
            icon: "icon/datadisplay"
        }

        TvIconButton {
            element: "filealbumviewercamerareset"
            icon: "icon/camerareset"
        }
    }
}
