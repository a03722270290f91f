pragma Singleton
import QtQuick

// Every colour, size and font of the layout by name. The window sets `scale` (1 at 1280 x 720)
// and `mm` (pixels per millimetre); sizes follow the window, touch targets never fall below
// 7 mm.
QtObject {
    property real scale: 1
    property real mm: 3.78

    // Colours
    readonly property color background: "#15171c"
    readonly property color panel: "#e61e2128"
    readonly property color panelSolid: "#1e2128"
    readonly property color popup: "#f0262a33"
    readonly property color bar: "#cc101216"
    readonly property color line: "#3a3f4a"
    readonly property color text: "#f2f4f8"
    readonly property color textDim: "#a3a9b5"
    readonly property color accent: "#2fa6e0"
    readonly property color accentDim: "#402fa6e0"
    readonly property color buttonFace: "#33ffffff"
    readonly property color buttonPressed: "#552fa6e0"
    readonly property color danger: "#e0483a"
    readonly property color ok: "#37c45a"
    readonly property color warning: "#ffb300"
    readonly property color shade: "#99000000"
    readonly property color languageChosen: Qt.rgba(160 / 255, 160 / 255, 160 / 255, 160 / 255)
    readonly property color languageIdle: Qt.rgba(160 / 255, 160 / 255, 160 / 255, 0)
    readonly property color transparent: "transparent"
    readonly property color rowFace: "#14ffffff"
    readonly property color fieldFace: "#22ffffff"
    readonly property color sliderTick: "white"
    // The start screen's shade over its picture, top to bottom.
    readonly property color startShadeTop: "#30000000"
    readonly property color startShadeBottom: "#c0000000"
    // The mapping alert and the run timer while recording.
    readonly property color alarm: "#e08a1c1c"
    readonly property color recording: "#cc8a1c1c"
    // The point-size scroller's track, top to bottom.
    readonly property color scrollerTop: "#802fa6e0"
    readonly property color scrollerBottom: "#20ffffff"

    // Fonts: one family that holds Latin and Chinese glyphs, chosen by name so that no text
    // falls back to a font without them.
    readonly property string fontFamily: "WenQuanYi Micro Hei"
    readonly property real fontSmall: Math.max(13 * scale, 2.2 * mm)
    readonly property real fontNormal: Math.max(16 * scale, 2.6 * mm)
    readonly property real fontLarge: Math.max(22 * scale, 3.4 * mm)
    readonly property real fontTitle: Math.max(34 * scale, 4.6 * mm)

    // Sizes
    readonly property real touch: Math.max(52 * scale, 7 * mm)
    readonly property real iconButton: Math.max(60 * scale, 7.5 * mm)
    readonly property real margin: Math.max(14 * scale, 1.6 * mm)
    readonly property real spacing: Math.max(8 * scale, 1 * mm)
    readonly property real radius: Math.max(8 * scale, 1 * mm)
    readonly property real rowHeight: Math.max(52 * scale, 7 * mm)
    readonly property real topBar: Math.max(56 * scale, 7.5 * mm)

    // Transitions
    readonly property int fade: 180
    readonly property int slide: 220
}
