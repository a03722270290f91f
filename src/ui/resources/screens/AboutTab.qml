import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The side bar's ABOUT tab: the scanner's model, information and firmware, the app's version,
// the Wi-Fi and binding states.
TvScrollView {
    id: tab

    element: "viewersidebaraboutscrollview"

    component Caption: TvLabel {
        x: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.45 - Theme.margin
        height: Theme.rowHeight
        defaultColor: Theme.textDim
    }

    component Value: TvLabel {
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.55 - Theme.margin
        height: Theme.rowHeight
        horizontalAlignment: Text.AlignRight
    }

    // Qt 6.4's qmllint takes the document's ids used inside an inline component for unqualified
    // names.
    // qmllint disable unqualified
    component RowItem: Item {
        width: tab.width
        height: Theme.rowHeight
    }
    // qmllint enable unqualified

    RowItem {
        Caption {
            element: "viewersidebaraboutmodellabel"
        }

        Value {
            element: "viewersidebarmodelname"
        }
    }

    RowItem {
        Caption {
            element: "viewersidebaraboutdeviceinfolabel"
        }

        Value {
            element: "viewersidebardeviceinfo"
        }
    }

    RowItem {
        Caption {
            element: "viewersidebaraboutfirmwareversionlabel"
        }

        Value {
            element: "viewersidebarfirmwareversion"
        }
    }

    RowItem {
        Caption {
            element: "viewersidebaraboutappversionlabel"
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            text: Qt.application.version
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormal
        }
    }

    RowItem {
        Caption {
            element: "viewersidebaraboutwifistatuslabel"
        }

        Value {
            element: "viewersidebarwlanstatus"
        }
    }

    RowItem {
        Caption {
            element: "viewersidebaraboutdevicebindstatus"
        }

        Value {
            element: "viewersidebarbindstatus"
        }
    }
}
