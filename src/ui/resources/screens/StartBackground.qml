import QtQuick
import Tervalo 1.0

// The start screen's background: a short looping clip played through Qt Multimedia, over a
// still frame of the same scene. Where the multimedia module or a media backend is missing
// (a headless server), the still frame stays. The clip plays only while `playing` holds.
Item {
    id: root

    property bool playing: true

    Image {
        anchors.fill: parent
        source: "qrc:/tervalo/ui/media/start-still.png"
        fillMode: Image.PreserveAspectCrop
    }

    Loader {
        id: clip

        anchors.fill: parent
        source: Platform.mediaPlayback ? "StartVideo.qml" : ""
        asynchronous: true
    }

    Binding {
        target: clip.item
        property: "playing"
        value: root.playing
        when: clip.status === Loader.Ready
    }
}
