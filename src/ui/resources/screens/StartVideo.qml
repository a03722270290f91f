import QtQuick
import QtMultimedia

// The start-screen clip, looping and muted; it is shown only once it plays, so that a player
// without a backend leaves the still frame visible.
Item {
    id: root

    MediaPlayer {
        id: player

        source: "qrc:/tervalo/ui/media/start.ogv"
        loops: MediaPlayer.Infinite
        videoOutput: output
        Component.onCompleted: play()
        onErrorOccurred: (error, text) => console.log("[UILog] start clip: " + text)
    }

    VideoOutput {
        id: output

        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        visible: player.playbackState === MediaPlayer.PlayingState && player.hasVideo
    }
}
