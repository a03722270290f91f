import QtQuick
import QtMultimedia

// The start-screen clip, looping and muted; it is shown only once it plays, so that a player
// without a backend leaves the still frame visible. It plays only while `playing` holds (its
// screen is shown): a hidden clip is stopped, so that its decoding threads and frames cost
// nothing, and starts again from its beginning when the screen returns.
Item {
    id: root

    property bool playing: true

    function follow() {
        if (playing)
            player.play()
        else
            player.stop()
    }

    onPlayingChanged: follow()

    MediaPlayer {
        id: player

        objectName: "startclip"
        source: "qrc:/tervalo/ui/media/start.ogv"
        loops: MediaPlayer.Infinite
        videoOutput: output
        Component.onCompleted: root.follow()
        onErrorOccurred: (error, text) => console.log("[UILog] start clip: " + text)
    }

    VideoOutput {
        id: output

        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        visible: player.playbackState === MediaPlayer.PlayingState && player.hasVideo
    }
}
