import QtQuick
import Tervalo 1.0

// A round button element that shows the icon the controller gives it (its background image),
// or the layout's `icon` key until the controller sets one.
TvButton {
    id: root

    property string icon: ""

    implicitWidth: Theme.iconButton
    implicitHeight: Theme.iconButton
    faceColor: Theme.bar

    Image {
        anchors.fill: parent
        anchors.margins: parent.width * 0.16
        source: Elements.iconUrl(root.icon)
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
        visible: root.el.backgroundImage === "" && root.icon !== ""
    }
}
