import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The manager page: the log files (share one, delete several) and the RTK receiver's settings.
// It opens over the start screen.
TvPanel {
    id: manager

    element: "managertab"
    anchors.fill: parent
    color: Theme.panelSolid

    // Qt 6.4's qmllint takes the document's ids used inside an inline component for unqualified
    // names.
    // qmllint disable unqualified
    component Caption: TvLabel {
        width: manager.width * 0.18
        height: Theme.rowHeight
        defaultColor: Theme.textDim
    }

    component Field: TvTextField {
        width: manager.width * 0.3
    }
    // qmllint enable unqualified

    Rectangle {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        height: Theme.topBar
        color: Theme.bar

        TvButton {
            element: "managerquitbtn"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacing
            width: Theme.touch * 2.2
            height: Theme.topBar * 0.85
            flat: true

            Row {
                anchors.centerIn: parent
                spacing: Theme.spacing / 2

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.topBar * 0.5
                    height: width
                    source: Elements.iconUrl("icon/back")
                    sourceSize.width: width
                    sourceSize.height: height
                }

                TvLabel {
                    element: "managerquitbtnlabel"
                    height: Theme.topBar * 0.85
                }
            }
        }

        TvLabel {
            element: "managertitlelabel"
            anchors.centerIn: parent
            pixelSize: Theme.fontLarge
            font.bold: true
        }
    }

    Column {
        id: side

        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.margins: Theme.margin
        width: manager.width * 0.16
        spacing: Theme.spacing

        TvButton {
            element: "managersidelogbtn"
            width: parent.width
        }

        TvButton {
            element: "managersidertkbtn"
            caption: "RTK"
            width: parent.width
        }

        // Map
        TvButton {
            element: "managersidemapbtn"
            width: parent.width
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.left: side.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin

        TvPanel {
            element: "managerlogsection"
            anchors.fill: parent

            Row {
                id: logButtons

                anchors.top: parent.top
                anchors.right: parent.right
                spacing: Theme.spacing

                TvIconButton {
                    element: "logmanagerdeletebtn"
                    icon: "icon/delete"
                    width: Theme.touch
                    height: Theme.touch
                    faceColor: Theme.danger
                }

                TvButton {
                    element: "logmanagermultiselectbtn"
                    width: Math.max(implicitWidth, Theme.touch * 2)
                }
            }

            TvListView {
                element: "logmanagerlistview"
                anchors.top: logButtons.bottom
                anchors.topMargin: Theme.spacing
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }

        // Map
        TvPanel {
            element: "managermapsection"
            anchors.fill: parent

            MapView {
                anchors.fill: parent
            }
        }

        TvPanel {
            element: "managerrtksection"
            anchors.fill: parent

            Column {
                spacing: Theme.spacing / 2

                TvLabel {
                    element: "managerrtkwifilabel"
                    height: Theme.rowHeight * 0.8
                    defaultColor: Theme.accent
                    font.bold: true
                }

                Row {
                    spacing: Theme.spacing

                    Caption {
                        element: "managerrtkwifissidlabel"
                    }

                    Field {
                        element: "managerrtkwifissidinput"
                    }
                }

                Row {
                    spacing: Theme.spacing

                    Caption {
                        element: "managerrtkwifipwdlabel"
                    }

                    Field {
                        element: "managerrtkwifipwdinput"
                        echoMode: wifiPwdShow.el.checked ? TextInput.Normal : TextInput.Password
                    }

                    // The password shows only while its toggle is on.
                    TvToggle {
                        id: wifiPwdShow

                        element: "managerrtkwifipwdshow"
                    }
                }

                TvLabel {
                    element: "managerrtkserverlabel"
                    height: Theme.rowHeight * 0.8
                    defaultColor: Theme.accent
                    font.bold: true
                }

                Row {
                    spacing: Theme.spacing

                    Caption {
                        element: "managerrtkserveriplabel"
                    }

                    Field {
                        element: "managerrtkserveraddressinput"
                    }

                    Text {
                        height: Theme.touch
                        verticalAlignment: Text.AlignVCenter
                        text: ":"
                        color: Theme.text
                        font.pixelSize: Theme.fontNormal
                    }

                    Field {
                        element: "managerrtkserverportinput"
                        width: manager.width * 0.1
                        inputMethodHints: Qt.ImhDigitsOnly
                    }
                }

                Row {
                    spacing: Theme.spacing

                    Caption {
                        element: "managerrtkservermountpointlabel"
                    }

                    Field {
                        element: "managerrtkservermountpointinput"
                    }
                }

                Row {
                    spacing: Theme.spacing

                    Caption {
                        element: "managerrtkserverusernamelabel"
                    }

                    Field {
                        element: "managerrtkserverusernameinput"
                    }
                }

                Row {
                    spacing: Theme.spacing

                    Caption {
                        element: "managerrtkserverpasswordlabel"
                    }

                    Field {
                        element: "managerrtkserverpasswordinput"
                        echoMode: serverPwdShow.el.checked ? TextInput.Normal : TextInput.Password
                    }

                    // The password shows only while its toggle is on.
                    TvToggle {
                        id: serverPwdShow

                        element: "managerrtkserverpasswordshow"
                    }
                }

                Row {
                    spacing: Theme.margin

                    TvButton {
                        element: "managerrtksavebtn"
                        width: Theme.touch * 2.4
                        faceColor: Theme.accent
                        // Blinks while the scanner's echo is awaited.
                        opacity: el.classes.indexOf("viewersidebarrtksaveloading") >= 0 ? 0.35 : 1
                    }

                    TvButton {
                        element: "managerrtkrefreshbtn"
                        width: Theme.touch * 2.4
                    }
                }
            }
        }
    }
}
