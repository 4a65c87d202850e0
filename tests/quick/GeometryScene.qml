import QtQuick
import QtQuick3D
import Morvex

// A TextGeometry in a View3D: red faces, blue sides, lit from the front, the text 100 units
// to the em (10 points make one unit, scaled by 100) and centred on the origin.
Item {
    width: 400
    height: 300
    property alias geometry: textGeometry
    property alias view3d: view3d
    property alias model: model

    // What a program does with the mouse: Quick 3D's pick, then the character at its position.
    function characterAtScreen(x, y) {
        const hit = view3d.pick(x, y)
        return hit.objectHit === model ? textGeometry.characterAtPoint(hit.position) : -2
    }
    // The same for a point of the model's own space, found on screen first.
    function characterAtModelPoint(local) {
        const screen = view3d.mapFrom3DScene(model.mapPositionToScene(local))
        return characterAtScreen(screen.x, screen.y)
    }
    View3D {
        id: view3d
        objectName: "view3d"
        anchors.fill: parent
        environment: SceneEnvironment {
            clearColor: "white"
            backgroundMode: SceneEnvironment.Color
        }
        camera: camera
        PerspectiveCamera { id: camera; z: 600 }
        DirectionalLight { eulerRotation.x: -20; brightness: 1.2 }
        Model {
            id: model
            objectName: "model"
            pickable: true
            scale: Qt.vector3d(100, 100, 100)
            position: Qt.vector3d(-(textGeometry.boundsMin.x + textGeometry.boundsMax.x) * 50,
                                  -(textGeometry.boundsMin.y + textGeometry.boundsMax.y) * 50, 0)
            geometry: TextGeometry {
                id: textGeometry
                objectName: "geometry"
                text: "Morvex\nActiveX"
                font.family: "DejaVu Sans"
                font.bold: true
                font.pointSize: 10
            }
            materials: [
                DefaultMaterial { diffuseColor: "red"; lighting: DefaultMaterial.NoLighting },
                DefaultMaterial { diffuseColor: "blue"; lighting: DefaultMaterial.NoLighting }
            ]
        }
    }
}
