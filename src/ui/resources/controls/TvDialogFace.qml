// The face of a dialog or a tip: a container element on the pop-up colour with a thin border.
TvPanel {
    radius: Theme.radius
    color: Theme.popup
    border.color: Theme.line
    border.width: 1
}
