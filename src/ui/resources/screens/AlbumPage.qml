import QtQuick
import QtQuick.Controls.Basic
import Tervalo.Controls

// The album page: its tabs (back, the phone's runs, the scanner's packages), the list's actions,
// and the list of the chosen tab, the phone's runs as tiles or the scanner's packages as rows.
Item {
    id: page

    TvPanel {
        id: albumPanel

        element: "filealbum"
        anchors.fill: parent
        color: Theme.panelSolid

        // The tabs on the left: back to the start screen, the phone's runs, the scanner's
        // packages (with its availability icon).
        Row {
            id: albumBar

            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvButton {
                element: "filealbumquitbtn"
                width: Math.max(Theme.touch, quitLabel.label.implicitWidth + 2 * Theme.margin)

                TvLabel {
                    id: quitLabel

                    element: "filealbumquitbtnlabel"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - Theme.spacing)
                    height: parent.height
                }
            }

            TvButton {
                element: "filealbummobilefilebtn"
                width: Math.max(Theme.touch * 2.6, implicitWidth)
                chosen: el.classes.indexOf("selectedtab") >= 0
            }

            TvButton {
                element: "filealbumlidarfilebtn"
                width: Math.max(Theme.touch * 2.6, lidarLabel.label.implicitWidth + 2 * Theme.margin)
                chosen: el.classes.indexOf("selectedtab") >= 0

                TvLabel {
                    id: lidarLabel

                    element: "filealbumlidarfilelabel"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - Theme.spacing)
                    height: parent.height
                }
            }

            TvImage {
                element: "filealbumlidarfilestatusicon"
                icon: "icon/link_menu"
                width: Theme.touch * 0.7
                height: Theme.touch
            }

            TvLabel {
                element: "filealbumlidarfilemodifylabel"
                height: Theme.touch
                width: Math.min(implicitWidth, page.width * 0.3)
                defaultColor: Theme.textDim
                pixelSize: Theme.fontSmall
            }
        }

        // The list's actions on the right: the chosen run's information, upload, the
        // multi-select mode's deletions and the mode itself.
        Row {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvIconButton {
                element: "filealbumreviewbtn"
                icon: "icon/gallery"
                width: Theme.touch
                height: Theme.touch
            }

            TvIconButton {
                element: "filealbumuploadbtn"
                icon: "icon/export"
                width: Theme.touch
                height: Theme.touch
            }

            TvIconButton {
                element: "filealbumdeleteselectedbtn"
                icon: "icon/delete_selected"
                width: Theme.touch
                height: Theme.touch
            }

            TvIconButton {
                element: "filealbumdeleteallbtn"
                icon: "icon/delete_all"
                width: Theme.touch
                height: Theme.touch
            }

            TvButton {
                element: "filealbummultiselectbtn"
                width: Math.max(Theme.touch * 1.6, selectLabel.label.implicitWidth + 2 * Theme.margin)

                TvLabel {
                    id: selectLabel

                    element: "filealbummultiselectlabel"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - Theme.spacing)
                    height: parent.height
                }
            }
        }

        Item {
            id: listArea

            anchors.top: albumBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.margin

            // The phone's runs as tiles, newest first: the thumbnail with the run's duration
            // over it and its name below; in multi-select mode a selection box and its tick.
            TvItem {
                id: phoneList

                element: "filealbummobilefilelist"
                kind: "listview"
                anchors.fill: parent

                GridView {
                    id: grid

                    readonly property int columns: Math.max(1, Math.floor(width / (Theme.touch * 3)))

                    anchors.fill: parent
                    clip: true
                    cellWidth: Math.floor(width / columns)
                    cellHeight: cellWidth + Theme.rowHeight * 0.8
                    model: phoneList.el.items

                    ScrollBar.vertical: ScrollBar {}

                    // Qt 6.4's qmllint takes the document's ids used inside a delegate for
                    // unqualified names.
                    // qmllint disable unqualified
                    delegate: AlbumTile {
                        list: phoneList.el
                        width: grid.cellWidth
                        height: grid.cellHeight
                    }
                    // qmllint enable unqualified
                }
            }

            // The scanner's packages as rows: the editable name, and the selection box and
            // tick or the delete button.
            TvListView {
                id: deviceList

                element: "filealbumlidarfilelist"
                anchors.fill: parent

                // qmllint disable unqualified
                rowDelegate: AlbumRow {
                    list: deviceList.el
                }
                // qmllint enable unqualified
            }

            Column {
                anchors.centerIn: parent
                spacing: Theme.spacing

                // Each tab's status over its own list only.
                TvLabel {
                    element: "filealbumlidarfilestatus"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: shownNow && deviceList.shownNow
                    defaultColor: Theme.textDim
                }

                TvLabel {
                    element: "filealbummobilefilestatus"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: shownNow && phoneList.shownNow
                    defaultColor: Theme.textDim
                }
            }
        }
    }
    // The question before a delete (the selected runs, or every run of the tab).
    TvPanel {
        element: "filealbumdeleteconfirm"
        anchors.centerIn: parent
        width: page.width * 0.34
        height: page.height * 0.26
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1

        TvLabel {
            element: "filealbumdeleteconfirmlabel"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.margin
            height: parent.height - Theme.touch - 3 * Theme.margin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin * 2

            TvButton {
                element: "filealbumdeleteconfirmyes"
                width: Theme.touch * 2.2
                faceColor: Theme.danger
            }

            TvButton {
                element: "filealbumdeleteconfirmno"
                width: Theme.touch * 2.2
            }
        }
    }
}
