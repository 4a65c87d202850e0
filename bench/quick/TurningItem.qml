import QtQuick
import Morvex

// A window with a turning TextView3D, for tracing its GL calls (trace-item.sh): it turns 5.1
// degrees a frame for three seconds, says how many frames it drew and ends.
Window {
    width: 313
    height: 265
    visible: true
    color: "black"
    TextView3D {
        id: view
        anchors.fill: parent
        text: "Morvex\rActiveX"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pointSize: 8.25
        FrameAnimation {
            running: true
            onTriggered: view.textRotation = Qt.vector3d(0, view.textRotation.y + 5.1, 0)
        }
    }
    Timer {
        interval: 3000
        running: true
        onTriggered: {
            console.log("frames drawn:", view.frameCount)
            Qt.quit()
        }
    }
}
