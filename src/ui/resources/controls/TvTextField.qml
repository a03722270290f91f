import QtQuick
import QtQuick.Controls.Basic

// A text field element: shows the element's text; every edit by the user is raised as the
// element's text change, or only the finished edit (Enter, or the field losing the focus) when
// `commitOnFinish` is set: a name field renames on each change it reports. A tap on the field
// is raised as its pointer down. Read-only and disabled follow the model.
TvItem {
    id: root

    property alias inputMethodHints: field.inputMethodHints
    property alias echoMode: field.echoMode
    property alias placeholderText: field.placeholderText
    property bool commitOnFinish: false

    kind: "textfield"
    implicitWidth: Theme.touch * 3
    implicitHeight: Theme.touch

    TextField {
        id: field

        anchors.fill: parent
        text: root.el.text
        readOnly: root.el.readOnly
        color: Theme.text
        placeholderTextColor: Theme.textDim
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormal
        verticalAlignment: TextInput.AlignVCenter
        onTextEdited: {
            if (!root.commitOnFinish)
                root.el.userText(text)
        }
        onEditingFinished: {
            if (root.commitOnFinish && text !== root.el.text)
                root.el.userText(text)
        }
        onPressed: root.el.pointerDown()

        background: Rectangle {
            radius: Theme.radius
            color: field.readOnly ? Theme.transparent : Theme.fieldFace
            border.width: 1
            border.color: field.activeFocus ? Theme.accent : Theme.line
        }
    }

    Connections {
        function onChanged() {
            if (field.text !== root.el.text)
                field.text = root.el.text
        }

        target: root.el
    }
}
