#pragma once

// What the scene shows, as plain values: where the text stands and how it is turned and lit.
// The widget fills it from its properties; nothing here knows about the property model.

#include <QVector3D>

#include <cstdint>

namespace morvex {

struct SceneState {
    QVector3D position{0.0f, 0.0f, -5.0f}; // the text's centre in view space
    // Degrees about X, Y and Z, kept in double precision so that huge angles keep their
    // fraction of a turn (reducedDegrees).
    double angleX = 0.0;
    double angleY = 0.0;
    double angleZ = 0.0;
    QVector3D scale{1.0f, 1.0f, 1.0f};
    double pointSize = 8.25;               // the font's size: one em is pointSize / 10 world units
    QVector3D lightPosition{0.0f, 15.0f, 25.0f};
    std::uint32_t foreColor = 0xFF0000;    // 0x00BBGGRR: the front and back caps
    std::uint32_t sideColor = 0xFF0000;    // the walls and bevels
    std::uint32_t backColor = 0xC0C0C0;
    double specular = 0.5;                 // 0..1
    bool lighting = true;
    bool transparent = false;
    bool hasPicture = false;               // a background picture is set
    bool fit = false;                      // scale the text to fill the frame (FitToFrame.h)
};

// Colour 0x00BBGGRR as 0..1 RGB.
QVector3D colorFromBgr(std::uint32_t bgr);

} // namespace morvex
