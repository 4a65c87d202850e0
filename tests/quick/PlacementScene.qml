import QtQuick
import Morvex

// The same unlit view (blue letters on silver, filling it) placed six ways side by side on
// red: as it is; scaled down from twice its size; in a layer; under an opaque green square;
// clipped by its parent to its left half; clipped by a turned parent (a stencil clip).
Rectangle {
    width: 6 * 313
    height: 265
    color: "red"

    component View: TextView3D {
        width: 313; height: 265
        text: "Morvex\rActiveX"; font.family: "DejaVu Sans"; font.bold: true
        fit: true
        lighting: false
    }

    View { objectName: "plain" }
    View {
        objectName: "scaled"
        x: 313
        width: 626; height: 530
        transformOrigin: Item.TopLeft
        scale: 0.5
    }
    Item {
        x: 626
        width: 313; height: 265
        layer.enabled: true
        View { objectName: "layered" }
    }
    View { objectName: "covered"; x: 939 }
    Rectangle { x: 939 + 100; y: 80; width: 100; height: 100; color: "#00ff00" }
    Item {
        x: 1252
        width: 156; height: 265
        clip: true
        View { objectName: "clipped" }
    }
    Item {
        x: 1565 + 56; y: 32
        width: 200; height: 200
        rotation: 45
        clip: true
        View { objectName: "turned"; x: -56; y: -32 }
    }
}
