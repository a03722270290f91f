import QtQuick
import Tervalo 1.0

// The start screen's background: a short looping clip played through Qt Multimedia, over a
// still frame of the same scene. Where the multimedia module or a media backend is missing
// (a headless server), the still frame stays.
Item {
    id: root

    Image {
        anchors.fill: parent
        source: "qrc:/tervalo/ui/media/start-still.png"
        fillMode: Image.PreserveAspectCrop
    }

    Loader {
        anchors.fill: parent
        source: Platform.mediaPlayback ? "StartVideo.qml" : ""
        asynchronous: true
    }
}
