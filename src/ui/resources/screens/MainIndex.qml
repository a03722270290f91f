import QtQuick
import Tervalo.Controls

// The start screen: covers the live viewer at launch; START fades it out over the viewer.
TvPanel {
    id: mainindex

    element: "mainindex"
    color: Theme.background

    // The clip plays only while the start screen is shown.
    StartBackground {
        anchors.fill: parent
        playing: mainindex.visible
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.startShadeTop }
            GradientStop { position: 1; color: Theme.startShadeBottom }
        }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.spacing

        TvButton {
            element: "mainindexlanguageen"
            caption: "English"
            width: Theme.touch * 2.2
            faceColor: Theme.languageChosen
        }

        TvButton {
            element: "mainindexlanguagezh"
            caption: "中文"
            width: Theme.touch * 2.2
            faceColor: Theme.languageIdle
        }
    }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: parent.width * 0.07
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.margin

        Text {
            text: "Tervalo"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle * 1.6
            font.bold: true
        }

        Item {
            width: 1
            height: Theme.margin
        }

        TvButton {
            element: "mainindexstartbtn"
            width: Math.max(Theme.touch * 4.5, implicitWidth)
            height: Theme.touch * 1.4
            pixelSize: Theme.fontLarge
            bold: true
            faceColor: Theme.accent
        }

        Row {
            spacing: Theme.spacing

            TvButton {
                id: album

                element: "mainindexfilebtn"
                width: Theme.touch * 3
                height: Theme.touch * 1.1

                TvLabel {
                    element: "mainindexfilebtnlabel"
                    anchors.centerIn: parent
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            TvButton {
                element: "mainindexmanagerbtn"
                width: Theme.touch * 3
                height: Theme.touch * 1.1
            }
        }
    }
}
