import QtQuick
import Tervalo
import Tervalo.Controls

// The chosen run's information panel: its name (renamed when editing ends), its thumbnail, and
// review, upload and delete. It opens over the album's list, below the album's bar.
Item {
    id: panel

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
        width: Math.max(panel.width * 0.3, Theme.touch * 5)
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
                faceColor: Theme.transparent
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
}
