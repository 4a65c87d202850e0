import QtQuick
import Morvex

// The demo's view: its two lines at its size, on its silver background.
Item {
    width: 313
    height: 265
    property alias view: view
    TextView3D {
        id: view
        objectName: "view"
        anchors.fill: parent
        text: "Morvex\rActiveX"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pointSize: 8.25
    }
}
