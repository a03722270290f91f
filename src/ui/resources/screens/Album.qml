import QtQuick
import "../controls"

// The album of runs (device and phone lists) and the saved-run viewer with its crop dialogs.
// They open over the start screen; the controller shows them.
Item {
    id: album

    component SideLabel: TvLabel {
        width: parent.width
        height: Theme.rowHeight * 0.8
    }

    component DialogFace: TvPanel {
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1
    }

    TvPanel {
        element: "filealbum"
        anchors.fill: parent
        color: Theme.panelSolid

        Row {
            id: albumBar

            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvButton {
                width: Theme.touch * 2.6
                element: "filealbummobilefilebtn"
            }

            TvLabel {
                element: "filealbumlidarfilelabel"
                height: Theme.touch
                pixelSize: Theme.fontLarge
            }

            TvLabel {
                element: "filealbumlidarfilemodifylabel"
                height: Theme.touch
                defaultColor: Theme.textDim
            }
        }

        Row {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvLabel {
                element: "filealbummultiselectlabel"
                height: Theme.touch
            }

            TvLabel {
                element: "filealbumquitbtnlabel"
                height: Theme.touch
            }
        }

        Column {
            anchors.centerIn: parent
            spacing: Theme.spacing

            TvLabel {
                element: "filealbumlidarfilestatus"
                anchors.horizontalCenter: parent.horizontalCenter
                defaultColor: Theme.textDim
            }

            TvLabel {
                element: "filealbummobilefilestatus"
                anchors.horizontalCenter: parent.horizontalCenter
                defaultColor: Theme.textDim
            }
        }
    }

    TvPanel {
        element: "filealbumfileinfo"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: album.width * 0.3
        color: Theme.panel
    }

    // The saved-run viewer's top bar and side bar.
    TvPanel {
        element: "filealbumviewertopbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: album.height * offTop / 100
        height: Theme.topBar
        color: Theme.bar

        Row {
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing

            TvButton {
                element: "filealbumviewercropinvert"
                height: Theme.topBar * 0.85
            }

            TvIconButton {
                element: "filealbumviewerhistorypath"
                icon: "icon/historypath_show"
                width: Theme.topBar * 0.85
                height: Theme.topBar * 0.85
            }

            TvIconButton {
                element: "filealbumviewerrendermode"
                icon: "icon/Intensity"
                width: Theme.topBar * 0.85
                height: Theme.topBar * 0.85
            }
        }

        TvPanel {
            element: "filealbumviewerinfo"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: album.width * 0.3
            height: Theme.topBar
        }
    }

    TvPanel {
        element: "filealbumviewersidebar"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: album.width * offRight / 100
        width: album.width * 0.3
        color: Theme.panel

        Column {
            anchors.fill: parent
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            SideLabel {
                element: "filealbumviewersidebareffectlabel"
            }

            TvSlider {
                element: "filealbumvieweralpha"
                width: parent.width
            }

            TvSlider {
                element: "filealbumviewerpointsize"
                width: parent.width
            }

            SideLabel {
                element: "filealbumviewersidebarcroplabel"
            }

            TvButton {
                element: "filealbumsidebarsectiondeletebtn"
                width: parent.width * 0.5
            }

            Row {
                spacing: Theme.spacing

                TvLabel {
                    element: "filealbumviewersidebarplanelabel"
                    height: Theme.rowHeight * 0.8
                }

                TvLabel {
                    element: "filealbumviewersidebarplanedislabel"
                    height: Theme.rowHeight * 0.8
                    defaultColor: Theme.textDim
                }
            }

            SideLabel {
                element: "filealbumviewersidebaruploadlabel"
            }

            SideLabel {
                element: "filealbumviewersidebarsettingslabel"
            }
        }
    }

    // The crop buttons along the bottom of the saved-run viewer.
    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: Theme.margin
        spacing: Theme.margin

        TvIconButton {
            element: "viewercutsectionreturn"
            icon: "icon/undo"
        }

        TvIconButton {
            element: "viewercutsectioncancel"
            icon: "icon/close"
        }

        TvIconButton {
            element: "viewercutsectionconfirm"
            icon: "icon/ok"
        }

        TvIconButton {
            element: "viewercropreturn"
            icon: "icon/back"
        }
    }

    DialogFace {
        element: "cutsectionoptiontab"
        anchors.centerIn: parent
        width: album.width * 0.4
        height: album.height * 0.3

        TvLabel {
            element: "cutsectionoptionmsglabel"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: Theme.margin
            pixelSize: Theme.fontLarge
        }

        TvIconButton {
            element: "cutsectionoptionquit"
            icon: "icon/close"
            faceColor: "transparent"
            anchors.top: parent.top
            anchors.right: parent.right
            width: Theme.touch
            height: Theme.touch
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin

            TvButton {
                element: "cutsectionoptionsave"
            }

            TvButton {
                element: "cutsectionoptionsaveasnew"
            }
        }
    }

    DialogFace {
        element: "cutsectionexittab"
        anchors.centerIn: parent
        width: album.width * 0.4
        height: album.height * 0.3

        TvLabel {
            element: "cutsectionexitmsglabel"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: Theme.margin
            pixelSize: Theme.fontLarge
        }

        TvIconButton {
            element: "cutsectionexitquit"
            icon: "icon/close"
            faceColor: "transparent"
            anchors.top: parent.top
            anchors.right: parent.right
            width: Theme.touch
            height: Theme.touch
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin

            TvButton {
                element: "cutsectionexitdiscard"
            }

            TvButton {
                element: "cutsectionexitsave"
            }
        }
    }
}
