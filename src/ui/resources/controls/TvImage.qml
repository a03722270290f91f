import QtQuick
import Tervalo 1.0

// An image element: the icon resource the controller sets as its background image (or the
// picture file it names, a run's thumbnail), or the layout's `icon` key until then.
TvItem {
    id: root

    property string icon: ""
    property int fillMode: Image.PreserveAspectFit

    kind: "image"
    implicitWidth: Theme.touch
    implicitHeight: Theme.touch

    Image {
        anchors.fill: parent
        source: root.el.imageFile.toString() !== "" ? root.el.imageFile
                : root.el.backgroundImage !== "" ? root.el.icon : Elements.iconUrl(root.icon)
        // A thumbnail is rewritten under the same name when its run is saved again.
        cache: root.el.imageFile.toString() === ""
        fillMode: root.fillMode
        sourceSize.width: width
        sourceSize.height: height
    }
}
