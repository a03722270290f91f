import QtQuick
import Tervalo 1.0

// An image element: the icon resource the controller sets as its background image, or the
// layout's `icon` key until then.
TvItem {
    id: root

    property string icon: ""

    kind: "image"
    implicitWidth: Theme.touch
    implicitHeight: Theme.touch

    Image {
        anchors.fill: parent
        source: root.el.backgroundImage !== "" ? root.el.icon : Elements.iconUrl(root.icon)
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
    }
}
