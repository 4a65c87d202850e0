import QtQuick
import QtQuick3D
import Morvex

// Two bevelled letters turned toward the camera, so that one pick can land on a face, a wall or
// a bevel: red faces, blue walls and bevels, unlit, on white. Ten points make one unit to the
// em; the model scales that to 200 units and is centred on the origin.
Item {
    width: 400
    height: 300
    property alias geometry: textGeometry
    property alias model: model

    // Where a point of the model's own space is drawn, in the window.
    function screenOf(local) {
        const v = camera.mapToViewport(model.mapPositionToScene(local))
        return Qt.vector3d(v.x * view3d.width, v.y * view3d.height, 0)
    }
    // What a program does with the mouse: Quick 3D's pick, then the character it lies on.
    function pickedCharacter(x, y) {
        return textGeometry.characterAtPick(view3d, view3d.pick(x, y))
    }
    // The same through the pick's position alone.
    function pickedPoint(x, y) {
        const hit = view3d.pick(x, y)
        return hit.objectHit === model ? textGeometry.characterAtPoint(hit.position) : -2
    }
    View3D {
        id: view3d
        anchors.fill: parent
        environment: SceneEnvironment {
            clearColor: "white"
            backgroundMode: SceneEnvironment.Color
        }
        PerspectiveCamera { id: camera; z: 600 } // the view names no camera: it takes the first in its scene
        Node {
            eulerRotation.y: 35 // about the text's middle
            Model {
                id: model
                pickable: true
                scale: Qt.vector3d(200, 200, 200)
                position: Qt.vector3d(-(textGeometry.boundsMin.x + textGeometry.boundsMax.x) * 100,
                                      -(textGeometry.boundsMin.y + textGeometry.boundsMax.y) * 100,
                                      -(textGeometry.boundsMin.z + textGeometry.boundsMax.z) * 100)
                geometry: TextGeometry {
                    id: textGeometry
                    text: "I   I"
                    font.family: "DejaVu Sans"
                    font.bold: true
                    font.pointSize: 10
                    extrusion: 0.6
                    bevelSize: 0.06
                    bevelDepth: 0.06
                    bevelSegments: 1
                    asynchronous: false
                }
                materials: [
                    DefaultMaterial { diffuseColor: "red"; lighting: DefaultMaterial.NoLighting },
                    DefaultMaterial { diffuseColor: "blue"; lighting: DefaultMaterial.NoLighting }
                ]
            }
        }
    }
}
