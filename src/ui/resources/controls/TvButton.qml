import QtQuick

// A button element with a text face: a click raises the element's click event. Its text is the
// element's text unless the layout gives a fixed caption (`caption`) for a button whose text the
// controller never writes.
TvItem {
    id: root

    property string caption: ""
    property bool chosen: false
    property bool flat: false
    property real pixelSize: Theme.fontNormal
    property color faceColor: flat ? Theme.transparent : Theme.buttonFace
    property alias bold: label.font.bold
    readonly property bool pressed: area.pressed

    kind: "button"
    implicitWidth: Math.max(Theme.touch, label.implicitWidth + 2 * Theme.margin)
    implicitHeight: Theme.touch

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: area.pressed ? Theme.buttonPressed
                            : root.el.hasBackground ? root.el.background : root.faceColor
        border.width: root.chosen ? 2 : 0
        border.color: Theme.accent
    }

    Image {
        anchors.fill: parent
        anchors.margins: Theme.spacing / 2
        source: root.el.icon
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
        visible: root.el.backgroundImage !== ""
    }

    Text {
        id: label

        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        text: root.el.text !== "" ? root.el.text : root.caption
        color: root.el.hasColour ? root.el.colour : Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: root.pixelSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(9, root.pixelSize * 0.6)
        opacity: root.enabled ? 1 : 0.45
    }

    MouseArea {
        id: area

        anchors.fill: parent
        onClicked: root.el.click()
        onPressed: root.el.pointerDown()
        onReleased: root.el.pointerUp()
    }
}
