import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// Dialogs, tips and the alert box; they show over every screen, the start screen included.
Item {
    id: dialogs

    // The file-name dialog: x and y 0.25..0.75 of the window.
    TvDialogFace {
        element: "savefilenameinfotab"
        reportsRect: true
        x: dialogs.width * 0.25
        y: dialogs.height * 0.25
        width: dialogs.width * 0.5
        height: dialogs.height * 0.5

        TvLabel {
            element: "savefileinfotitlelabel"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
            pixelSize: Theme.fontLarge
            font.bold: true
        }

        TvIconButton {
            element: "closesavefileinfotabbtn"
            icon: "icon/close"
            faceColor: Theme.transparent
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacing
            width: Theme.touch
            height: Theme.touch
        }

        Row {
            id: nameRow

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -Theme.touch * 0.4
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            TvTextField {
                element: "savefilenameinput"
                width: nameRow.width - Theme.touch - Theme.spacing
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhLatinOnly
            }

            TvIconButton {
                element: "savefileinfotabscanbtn"
                icon: "icon/qrcode"
                width: Theme.touch
                height: Theme.touch
            }
        }

        TvPanel {
            element: "savefilenameinfoalert"
            anchors.top: nameRow.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.margin
            height: Theme.rowHeight

            TvLabel {
                element: "savefilenameinfoalertlabel"
                anchors.fill: parent
                defaultColor: Theme.danger
                pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
                label.maximumLineCount: 2
            }
        }

        TvButton {
            element: "savefilenameinfotabconfirm"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            width: Math.max(implicitWidth, parent.width * 0.4)
            faceColor: Theme.accent
        }

        // The QR scanner inside the dialog: the camera's picture with its two buttons.
        TvPanel {
            element: "qrcodescanvisualelement"
            anchors.fill: parent
            radius: Theme.radius
            color: Theme.panelSolid

            TvImage {
                id: qrView

                element: "savefilenameqrview"
                icon: "icon/qrcode"
                anchors.fill: parent
                anchors.margins: Theme.touch * 1.5

                // QR naming: the camera's newest frame over the icon; its number (from 1) is the
                // element's value.
                Image {
                    anchors.fill: parent
                    source: qrView.visible && qrView.el.value > 0 ? "image://qrframe/" + qrView.el.value : ""
                    fillMode: Image.PreserveAspectFit
                    cache: false
                }
            }

            // QR naming: what the scan is doing, or that there is no camera.
            TvLabel {
                element: "qrcodescanstatuslabel"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: Theme.spacing
                height: Theme.touch
                horizontalAlignment: Text.AlignHCenter
                pixelSize: Theme.fontSmall
            }

            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottomMargin: Theme.spacing
                spacing: Theme.margin

                TvIconButton {
                    element: "qrcodescanselectfilebtn"
                    icon: "icon/gallery"
                }

                TvIconButton {
                    element: "qrcodescanquitbtn"
                    icon: "icon/close"
                }
            }
        }
    }

    // The sub-camera's option tabs: x and y 0.3..0.7 of the window.
    component CameraTab: TvDialogFace {
        reportsRect: true
        x: parent.width * 0.3
        y: parent.height * 0.3
        width: parent.width * 0.4
        height: parent.height * 0.4
    }

    CameraTab {
        element: "viewercamerashuttertab"

        TvRadioGroup {
            element: "viewercamerashutteroptions"
            anchors.fill: parent
            anchors.margins: Theme.margin
        }
    }

    CameraTab {
        element: "viewercameraisotab"

        TvRadioGroup {
            element: "viewercameraisooptions"
            anchors.fill: parent
            anchors.margins: Theme.margin
        }
    }

    CameraTab {
        element: "viewercameraaperturetab"

        TvRadioGroup {
            element: "viewercameraapertureoptions"
            anchors.fill: parent
            anchors.margins: Theme.margin
        }
    }

    // The firmware-update tip.
    TvDialogFace {
        element: "devicefirmwareupdatetip"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: dialogs.height * 0.12
        width: dialogs.width * 0.46
        height: Theme.touch * 1.5

        TvLabel {
            element: "devicefirmwareupdatelabel"
            anchors.left: parent.left
            anchors.right: firmwareOk.left
            anchors.margins: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            label.maximumLineCount: 2
        }

        TvIconButton {
            id: firmwareOk

            element: "devicefirmwareupdatebtn"
            icon: "icon/ok"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.touch
            height: Theme.touch
        }
    }

    // The app-update tip.
    TvDialogFace {
        element: "applicationupdatetip"
        anchors.centerIn: parent
        width: dialogs.width * 0.4
        height: dialogs.height * 0.3

        TvIconButton {
            element: "closeapplicationupdatetip"
            icon: "icon/close"
            faceColor: Theme.transparent
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacing
            width: Theme.touch
            height: Theme.touch
        }

        TvLabel {
            element: "applicationupdatetipLabel"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: Theme.touch
            anchors.margins: Theme.margin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: Theme.margin
            spacing: Theme.margin * 2

            TvIconButton {
                element: "applicationupdatetipyes"
                icon: "icon/ok"
            }

            TvIconButton {
                element: "applicationupdatetipno"
                icon: "icon/close"
            }
        }
    }

    // Upload progress of a saved run.
    TvDialogFace {
        element: "uploadprocess"
        anchors.centerIn: parent
        width: dialogs.width * 0.36
        height: Theme.touch * 2.2

        TvLabel {
            element: "uploadprocessmsglabel"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: Theme.margin
        }

        TvProgressBar {
            element: "fileuploadprocessbar"
            showsTitle: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.margin
        }
    }

    // The alert box: shown at once, hidden after the delay the controller sets.
    TvDialogFace {
        element: "alert"
        anchors.horizontalCenter: parent.horizontalCenter
        y: dialogs.height * 0.16
        width: Math.min(dialogs.width * 0.6, Math.max(dialogs.width * 0.3, alertMessage.implicitWidth + 2 * Theme.margin))
        height: alertColumn.implicitHeight + 2 * Theme.margin
        border.color: Theme.warning
        blocksInput: false

        Column {
            id: alertColumn

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: Theme.margin
            spacing: Theme.spacing / 2

            TvLabel {
                element: "alertlabel"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                defaultColor: Theme.warning
                font.bold: true
            }

            TvLabel {
                id: alertMessage

                element: "alertmsg"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                pixelSize: Theme.fontLarge
            }
        }
    }
}
