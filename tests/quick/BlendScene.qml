import QtQuick
import Morvex

// Three views of the demo's lines side by side on red: transparent (the red shows around the
// letters), and opaque unlit (two flat colours) with 4 samples a pixel and with one.
Rectangle {
    width: 939
    height: 265
    color: "red"
    Row {
        TextView3D {
            objectName: "transparent"
            width: 313; height: 265
            text: "Morvex\rActiveX"; font.family: "DejaVu Sans"; font.bold: true; font.pointSize: 8.25
            transparent: true
        }
        TextView3D {
            objectName: "smooth"
            width: 313; height: 265
            text: "Morvex\rActiveX"; font.family: "DejaVu Sans"; font.bold: true; font.pointSize: 8.25
            antialiasing: 4
            lighting: false
        }
        TextView3D {
            objectName: "jagged"
            width: 313; height: 265
            text: "Morvex\rActiveX"; font.family: "DejaVu Sans"; font.bold: true; font.pointSize: 8.25
            antialiasing: 0
            lighting: false
        }
    }
}
