import QtQuick
import Tervalo 1.0
import Tervalo.Controls

// The side bar's DISPLAY tab. The highlights of the choice rows move by the offsets the
// controller sets, in percent of the tab's width; the choices sit at those offsets.
TvScrollView {
    id: tab

    element: "viewersidebardisplayscrollview"

    // A choice at a right (or left) offset in percent of the row's width.
    component Choice: TvButton {
        property real rightPct: -1
        property real leftPct: -1
        property real widthPct: 11

        x: leftPct >= 0 ? parent.width * leftPct / 100
                        : parent.width * (1 - (rightPct + widthPct) / 100)
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * widthPct / 100
        height: Theme.touch
        flat: true
        pixelSize: Theme.fontSmall
    }

    component Highlight: TvPanel {
        property real widthPct: 11
        property bool fromLeft: false

        x: fromLeft ? parent.width * offLeft / 100
                    : parent.width * (1 - (offRight + widthPct) / 100)
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * widthPct / 100
        height: Theme.touch * 0.9
        radius: Theme.radius
        color: Theme.accentDim
        border.color: Theme.accent
        border.width: 1
        blocksInput: false

        Behavior on x {
            NumberAnimation { duration: Theme.slide }
        }
    }

    component Caption: TvLabel {
        x: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.34 - Theme.margin
        height: Theme.rowHeight
        wrapMode: Text.Wrap
        label.maximumLineCount: 2
    }

    component Heading: TvLabel {
        x: Theme.margin
        width: parent.width - 2 * Theme.margin
        height: Theme.rowHeight * 0.8
        pixelSize: Theme.fontSmall
        defaultColor: Theme.accent
        font.bold: true
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplayalphalabel"
        }

        TvSlider {
            element: "alpha"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.6
        }
    }

    Heading {
        element: "viewersidebardisplaycameralabel"
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplayfovlabel"
        }

        Highlight {
            element: "viewersidebarfovselect"
        }

        Choice {
            element: "viewersidebarfov28mm"
            caption: "28mm"
            rightPct: 54
        }

        Choice {
            element: "viewersidebarfov35mm"
            caption: "35mm"
            rightPct: 42
        }

        Choice {
            element: "viewersidebarfov50mm"
            caption: "50mm"
            rightPct: 30
        }

        Choice {
            element: "viewersidebarfov85mm"
            caption: "85mm"
            rightPct: 18
        }

        Choice {
            element: "viewersidebarfovcustom"
            rightPct: 6
        }
    }

    // The field-of-view slider row; it folds away while a preset hides the slider.
    TvPanel {
        element: "viewersidebarfovelement"
        width: tab.width
        height: Elements.element("viewersidebarcamerafov").display ? Theme.rowHeight : 0
        clip: true

        TvSlider {
            element: "viewersidebarcamerafov"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.6
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: parent.width * 0.6 + Theme.margin * 2
            anchors.verticalCenter: parent.verticalCenter
            text: Math.round(fov.value) + "\u00B0"
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall

            readonly property var fov: Elements.element("viewersidebarcamerafov")
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplayeffectlabel"
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: edl.left
            anchors.rightMargin: Theme.spacing
            text: "EDL"
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }

        TvToggle {
            id: edl

            element: "edlrender"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Heading {
        element: "viewersidebardisplaypreviewlabel"
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplaypointlimitlabel"
            width: parent.width * 0.26
        }

        // The unit of the three choices, after them.
        TvLabel {
            element: "viewersidebardisplaypointlimitunitlabel"
            x: parent.width * 0.89
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.1
            pixelSize: Theme.fontSmall
            defaultColor: Theme.textDim
        }

        Highlight {
            element: "viewersidebarpreviewcacheselect"
        }

        Choice {
            element: "viewersidebarpreviewcachelowbtn"
            rightPct: 37
        }

        Choice {
            element: "viewersidebarpreviewcachemidbtn"
            rightPct: 25
        }

        Choice {
            element: "viewersidebarpreviewcachehighbtn"
            rightPct: 13
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplayresolutionlabel"
        }

        TvTextField {
            element: "resolution"
            anchors.right: resolutionUnit.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.3
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }

        TvLabel {
            id: resolutionUnit

            element: "viewersidebardisplayresolutionunitylabel"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.12
            defaultColor: Theme.textDim
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebarclippinglabel"
            width: parent.width * 0.3
        }

        Highlight {
            element: "viewersidebarclipselect"
            fromLeft: true
        }

        Choice {
            element: "viewersidebarclipnonebtn"
            leftPct: 33
        }

        Choice {
            element: "viewersidebarclipplanebtn"
            leftPct: 45
        }

        Choice {
            element: "viewersidebarclipsolidbtn"
            leftPct: 57
        }

        TvTextField {
            element: "viewersidebarclipinput"
            x: parent.width * 0.7
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.18
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }

        TvLabel {
            element: "viewersidebarclipdislabel"
            x: parent.width * 0.9
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.08
            defaultColor: Theme.textDim
        }
    }

    Heading {
        element: "viewersidebardisplayforestscanmodelabel"
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplayforestscanviewlabel"
            width: parent.width * 0.6
        }

        TvToggle {
            element: "viewersidebardisplayforestmodetoggle"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplaycutplatwidthlabel"
            width: parent.width * 0.6
        }

        Text {
            readonly property var range: Elements.element("forestmodeoptionplatrangeinput")

            anchors.right: cutUnit.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: range.text !== "" ? range.text : "10"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormal
        }

        TvLabel {
            id: cutUnit

            element: "viewersidebardisplaycueplatwidthdislabel"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.12
            defaultColor: Theme.textDim
        }
    }

    Item {
        width: tab.width
        height: Theme.rowHeight

        Caption {
            element: "viewersidebardisplayimportcustomtagslabel"
            width: parent.width * 0.4
        }

        TvIconButton {
            element: "viewersidebardisplayexportcustomtagsbtn"
            icon: "icon/export"
            anchors.right: importTags.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.touch
            height: Theme.touch
        }

        TvButton {
            id: importTags

            element: "viewersidebardisplayimportcustomtagsbtn"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.24
            pixelSize: Theme.fontSmall
        }
    }

    Item {
        width: tab.width
        height: Theme.margin
    }
}
