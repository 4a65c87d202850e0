import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick3D
import Morvex

Window {
    id: window
    width: 760
    height: 440
    visible: true
    title: "Morvex in QML"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12

        // A TextView3D: the widget's view as a Qt Quick item.
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            TextField {
                id: textField
                Layout.fillWidth: true
                text: "Morvex\rActiveX"
            }
            RowLayout {
                Label { text: "Rotate Y" }
                Slider { id: turn; from: -180; to: 180; value: 25; Layout.fillWidth: true }
            }
            RowLayout {
                Label { text: "Depth" }
                Slider { id: depth; from: 0.05; to: 1.5; value: 0.3; Layout.fillWidth: true }
            }
            RowLayout {
                Label { text: "Bevel" }
                Slider { id: bevel; from: 0; to: 0.04; value: 0.01; Layout.fillWidth: true }
            }
            TextView3D {
                id: textView
                objectName: "textView"
                implicitWidth: 313
                implicitHeight: 265
                text: textField.text
                font.family: "DejaVu Sans"
                font.bold: true
                font.pointSize: 8.25
                extrusion: depth.value
                bevelSize: bevel.value
                bevelDepth: bevel.value
                bevelSegments: 3
                textRotation: Qt.vector3d(15, turn.value, 0)
                foregroundColor: "#1f6fb2"
                sideColor: "#0b2a44"
                backgroundColor: "#dde6ee"
                MouseArea {
                    id: viewMouse
                    anchors.fill: parent
                    hoverEnabled: true
                }
            }
            Label {
                readonly property int index: viewMouse.containsMouse
                                             ? textView.characterAt(viewMouse.mouseX, viewMouse.mouseY) : -1
                text: index < 0 ? "Under the mouse: -" : "Under the mouse: '" + textView.text[index] + "' (" + index + ")"
            }
        }

        // A TextGeometry model in a View3D: faces and sides in two materials, turning slowly.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            View3D {
                id: view3d
                objectName: "view3d"
                Layout.fillWidth: true
                Layout.fillHeight: true
                environment: SceneEnvironment {
                    clearColor: "#20242a"
                    backgroundMode: SceneEnvironment.Color
                    antialiasingMode: SceneEnvironment.MSAA
                }
                PerspectiveCamera { z: 500 }
                DirectionalLight { eulerRotation.x: -25; eulerRotation.y: -35; brightness: 1.2 }
                DirectionalLight { eulerRotation.y: 60; brightness: 0.5 }
                Model {
                    id: model
                    pickable: true
                    scale: Qt.vector3d(100, 100, 100) // 9 points: 0.9 units to the em, 90 in the scene
                    geometry: TextGeometry {
                        id: textGeometry
                        text: textField.text
                        font.family: "DejaVu Sans"
                        font.bold: true
                        font.pointSize: 9
                        extrusion: depth.value
                        bevelSize: bevel.value
                        bevelDepth: bevel.value
                        bevelSegments: 3
                    }
                    // The text's middle (in the model's units) sits at the scene's origin, and the model
                    // turns about it.
                    pivot: Qt.vector3d((textGeometry.boundsMin.x + textGeometry.boundsMax.x) / 2,
                                       (textGeometry.boundsMin.y + textGeometry.boundsMax.y) / 2, 0)
                    materials: [
                        PrincipledMaterial { baseColor: "#d4a017"; metalness: 0.0; roughness: 0.5 },
                        PrincipledMaterial { baseColor: "#c0602a"; metalness: 0.0; roughness: 0.6 }
                    ]
                    NumberAnimation on eulerRotation.y { from: -30; to: 30; duration: 6000; loops: Animation.Infinite; easing.type: Easing.InOutSine }
                }
                MouseArea {
                    id: sceneMouse
                    anchors.fill: parent
                    hoverEnabled: true
                }
            }
            Label {
                readonly property int index: {
                    if (!sceneMouse.containsMouse)
                        return -1
                    // A pick, then the letter along its ray: faces, walls and bevels alike.
                    return textGeometry.characterAtPick(view3d, view3d.pick(sceneMouse.mouseX, sceneMouse.mouseY))
                }
                text: index < 0 ? "Under the mouse: -" : "Under the mouse: '" + textGeometry.text[index] + "' (" + index + ")"
            }
            Label { text: "TextGeometry: " + ["null", "loading", "ready", "error"][textGeometry.status] + ", " + textGeometry.triangleCount + " triangles" }
        }
    }
}
