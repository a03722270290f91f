import QtQuick
import Tervalo.Controls

// The side bar's MESH NET tab: the mesh network's Wi-Fi name and password (shown while bound)
// and the scanner's static address.
TvScrollView {
    id: tab

    element: "viewersidebarmeshnetscrollview"

    component Caption: TvLabel {
        x: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.36 - Theme.margin
        height: Theme.rowHeight
    }

    component Field: TvTextField {
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.6
    }

    TvLabel {
        element: "viewersidebarmeshwifilabel"
        x: Theme.margin
        width: tab.width - 2 * Theme.margin
        height: Theme.rowHeight * 0.8
        pixelSize: Theme.fontSmall
        defaultColor: Theme.accent
        font.bold: true
    }

    TvPanel {
        element: "viewersidebarmeshwifissidvisualelement"
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebarmeshwifissidlabel"
        }

        Field {
            element: "viewersidebarmeshwifissidinput"
        }
    }

    TvPanel {
        element: "viewersidebarmeshwifipwdvisualelement"
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebarmeshwifipwdlabel"
        }

        Field {
            element: "viewersidebarmeshwifipwdinput"
            echoMode: TextInput.Password
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebarmeshstaticiplabel"
        }

        Field {
            element: "viewersidebarmeshstaticipinput"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight * 1.2

        TvButton {
            element: "viewersidebarmeshenterbtn"
            anchors.centerIn: parent
            width: tab.width * 0.6
            faceColor: Theme.accentDim
        }

        TvButton {
            element: "viewersidebarmeshexitbtn"
            anchors.centerIn: parent
            width: tab.width * 0.6
            faceColor: Theme.danger
        }
    }
}
