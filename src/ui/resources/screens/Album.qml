import QtQuick
import QtQuick.Controls.Basic
import Tervalo 1.0
import "../controls"

// The album of runs (device and phone lists) and the saved-run viewer with its crop dialogs.
// They open over the start screen; the controller shows them.
Item {
    id: album

    component SideLabel: TvLabel {
        width: parent.width
        height: Theme.rowHeight * 0.8
    }

    // A tile's or a row's selection box and its tick: images of the element model drawn by
    // the layout.
    component SelectionBox: TvItem {
        kind: "image"
        width: Theme.touch * 0.5
        height: width

        Rectangle {
            anchors.fill: parent
            radius: 3
            color: Theme.shade
            border.color: Theme.text
            border.width: 2
        }
    }

    component Tick: TvItem {
        kind: "image"
        width: Theme.touch * 0.5
        height: width

        Rectangle {
            anchors.fill: parent
            radius: 3
            color: Theme.accent

            Text {
                anchors.centerIn: parent
                text: "\u2713"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: parent.height * 0.8
                font.bold: true
            }
        }
    }

    component DialogFace: TvPanel {
        radius: Theme.radius
        color: Theme.popup
        border.color: Theme.line
        border.width: 1
    }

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
                width: Math.min(implicitWidth, album.width * 0.14)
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
                icon: "icon/delete"
                width: Theme.touch
                height: Theme.touch
            }

            TvIconButton {
                element: "filealbumdeleteallbtn"
                icon: "icon/clean"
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

                    delegate: Item {
                        id: tile

                        required property int index
                        required property string modelData

                        width: grid.cellWidth
                        height: grid.cellHeight

                        Rectangle {
                            id: tileFace

                            anchors.fill: parent
                            anchors.margins: Theme.spacing / 2
                            radius: Theme.radius
                            color: tileArea.pressed ? Theme.buttonPressed : "#14ffffff"
                            border.width: phoneList.el.itemChecked[tile.index] === true ? 2 : 0
                            border.color: Theme.accent

                            MouseArea {
                                id: tileArea

                                anchors.fill: parent
                                onClicked: phoneList.el.userItem(tile.index)
                            }

                            TvImage {
                                id: thumbnail

                                element: "gridmulticontainer." + tile.index
                                icon: "icon/gallery"
                                fillMode: Image.PreserveAspectCrop
                                anchors.top: parent.top
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.margins: Theme.spacing / 2
                                height: width
                                clip: true
                            }

                            Rectangle {
                                anchors.left: thumbnail.left
                                anchors.bottom: thumbnail.bottom
                                anchors.margins: Theme.spacing / 2
                                width: duration.label.implicitWidth + Theme.spacing * 2
                                height: duration.label.implicitHeight + Theme.spacing / 2
                                radius: Theme.radius / 2
                                color: Theme.shade
                                visible: duration.label.text !== ""

                                TvLabel {
                                    id: duration

                                    element: "gridfiletime." + tile.index
                                    anchors.centerIn: parent
                                    pixelSize: Theme.fontSmall
                                }
                            }

                            TvLabel {
                                element: "gridfilename." + tile.index
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.leftMargin: Theme.spacing
                                anchors.rightMargin: Theme.spacing
                                height: Theme.rowHeight * 0.8
                                horizontalAlignment: Text.AlignHCenter
                                pixelSize: Theme.fontSmall
                                label.elide: Text.ElideMiddle
                            }

                            SelectionBox {
                                element: "gridmultiselector." + tile.index
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: Theme.spacing
                            }

                            Tick {
                                element: "gridmultiselected." + tile.index
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: Theme.spacing
                            }
                        }
                    }
                }
            }

            // The scanner's packages as rows: the editable name, and the selection box and
            // tick or the delete button.
            TvListView {
                id: deviceList

                element: "filealbumlidarfilelist"
                anchors.fill: parent

                rowDelegate: Rectangle {
                    id: row

                    required property int index
                    required property string modelData

                    width: ListView.view.width
                    height: Theme.rowHeight
                    radius: Theme.radius
                    color: rowArea.pressed ? Theme.buttonPressed : "#14ffffff"

                    MouseArea {
                        id: rowArea

                        anchors.fill: parent
                        onClicked: deviceList.el.userItem(row.index)
                    }

                    TvTextField {
                        element: "lidarfilelistnameinput." + row.index
                        commitOnFinish: true
                        anchors.left: parent.left
                        anchors.leftMargin: Theme.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(parent.width * 0.6, parent.width - Theme.touch * 2.5)
                        height: Theme.touch
                    }

                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.margin
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.spacing

                        Item {
                            width: Theme.touch
                            height: Theme.touch

                            SelectionBox {
                                element: "lidarfilelistmultiselector." + row.index
                                anchors.centerIn: parent
                            }

                            Tick {
                                element: "lidarfilelistmultiselected." + row.index
                                anchors.centerIn: parent
                            }
                        }

                        TvIconButton {
                            element: "lidarfilelistfiledelete." + row.index
                            icon: "icon/delete"
                            width: Theme.touch
                            height: Theme.touch
                        }
                    }
                }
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

    // The chosen run's panel: its name (renames when editing ends), its thumbnail, and review,
    // upload and delete.
    TvPanel {
        id: fileInfo

        // The thumbnail of the run the panel names, from its tile.
        readonly property url picture: {
            const names = Elements.element("filealbummobilefilelist").items
            const i = names.indexOf(Elements.element("filealbumfileinfoname").text)
            return i >= 0 ? Elements.element("gridmulticontainer." + i).imageFile : ""
        }

        element: "filealbumfileinfo"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // Below the album's bar, whose buttons stay in reach.
        anchors.topMargin: Theme.touch + 2 * Theme.margin
        width: Math.max(album.width * 0.3, Theme.touch * 5)
        color: Theme.panelSolid
        border.color: Theme.line
        border.width: 1

        TvPanel {
            id: fileInfoBar

            element: "filealbumfileinfotopbar"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: Theme.topBar + Theme.spacing
            color: Theme.bar

            TvTextField {
                element: "filealbumfileinfoname"
                commitOnFinish: true
                anchors.left: parent.left
                anchors.right: fileInfoClose.left
                anchors.margins: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                height: Theme.touch
            }

            TvIconButton {
                id: fileInfoClose

                element: "filealbumfileinfoclosebtn"
                icon: "icon/close"
                faceColor: "transparent"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.touch
                height: Theme.touch
            }
        }

        TvScrollView {
            element: "filealbumfileinfopictures"
            reportsScroll: true
            anchors.top: fileInfoBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: fileInfoButtons.top
            anchors.margins: Theme.spacing

            Image {
                width: parent.width
                height: width
                source: fileInfo.picture
                cache: false
                fillMode: Image.PreserveAspectFit
                sourceSize.width: width
                sourceSize.height: height
            }
        }

        Row {
            id: fileInfoButtons

            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin

            TvIconButton {
                element: "filealbumfileinforeviewbtn"
                icon: "icon/fpvview"
            }

            TvIconButton {
                element: "filealbumfileinfouploadbtn"
                icon: "icon/export"
            }

            TvIconButton {
                element: "filealbumfileinfodeletebtn"
                icon: "icon/delete"
            }
        }
    }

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
        anchors.topMargin: album.height * offTop / 100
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
                faceColor: "transparent"
                width: Theme.topBar
                height: Theme.topBar
            }

            TvTextField {
                element: "filealbumviewerfilename"
                commitOnFinish: true
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(Theme.touch * 3, album.width * 0.24)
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
                    width: Math.min(implicitWidth, album.width * 0.3)
                }

                TvLabel {
                    element: "filealbumviewerinfopoints"
                    width: Math.min(implicitWidth, album.width * 0.3)
                    pixelSize: Theme.fontSmall
                    defaultColor: Theme.textDim
                }

                TvLabel {
                    element: "filealbumviewerinfodate"
                    width: Math.min(implicitWidth, album.width * 0.3)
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

    // Reading a run or cropping it: the work's progress.
    TvProgressBar {
        element: "filealbumviewerloadprogress"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: cropRow.top
        anchors.bottomMargin: Theme.margin
        width: album.width * 0.4
    }

    // The viewer's side bar: look, crop, height band, upload. It slides in from the right
    // (right offset 0) and out of view at -20 %.
    TvPanel {
        element: "filealbumviewersidebar"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: album.width * offRight / 100
        width: album.width * 0.2
        color: Theme.panelSolid

        Behavior on anchors.rightMargin {
            NumberAnimation { duration: Theme.slide }
        }

        Flickable {
            anchors.fill: parent
            anchors.margins: Theme.spacing
            clip: true
            contentWidth: width
            contentHeight: sideColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: sideColumn

                width: parent.width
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

                Row {
                    spacing: Theme.spacing

                    TvButton {
                        element: "filealbumsidebarsectiondeletebtn"
                        width: Math.max(Theme.touch * 1.6, implicitWidth)
                    }

                    TvIconButton {
                        element: "filealbumviewersidebarsaveasnewbtn"
                        icon: "icon/saveasnew"
                        width: Theme.touch
                        height: Theme.touch
                    }
                }

                Row {
                    spacing: Theme.spacing

                    TvLabel {
                        element: "filealbumviewersidebarplanelabel"
                        height: Theme.touch
                    }

                    TvToggle {
                        element: "filealbumviewerplanetoggle"
                    }
                }

                Row {
                    spacing: Theme.spacing

                    TvTextField {
                        element: "filealbumviewerplaneinput"
                        commitOnFinish: true
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        width: sideColumn.width - planeUnit.width - Theme.spacing
                        height: Theme.touch
                    }

                    TvLabel {
                        id: planeUnit

                        element: "filealbumviewersidebarplanedislabel"
                        height: Theme.touch
                        defaultColor: Theme.textDim
                    }
                }

                // The band's slider: out of view (top offset 9) until the band is on (15).
                TvPanel {
                    element: "filealbumviewerplanesliderrow"
                    visible: shownNow && offTop > 12
                    width: parent.width
                    height: Theme.touch

                    TvSlider {
                        element: "filealbumviewerplaneslider"
                        anchors.fill: parent
                    }
                }

                Row {
                    spacing: Theme.spacing

                    TvLabel {
                        element: "filealbumviewersidebaruploadlabel"
                        height: Theme.touch
                        width: Math.min(implicitWidth, sideColumn.width - Theme.touch - Theme.spacing)
                    }

                    TvIconButton {
                        element: "filealbumviewersidebaruploadbtn"
                        icon: "icon/export"
                        width: Theme.touch
                        height: Theme.touch
                    }
                }

                SideLabel {
                    element: "filealbumviewersidebarsettingslabel"
                }
            }
        }
    }

    // The crop buttons along the bottom of the saved-run viewer: undo the last vertex, leave,
    // apply the polygon, undo the last crop, and done (the save dialog).
    Row {
        id: cropRow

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

        TvIconButton {
            element: "filealbumviewercropdone"
            icon: "icon/saveasnew"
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
