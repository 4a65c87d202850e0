#pragma once

// Everything one frame of the 3D text view needs, computed from the view's properties:
// camera, model transform, light and colours. Plain data, no OpenGL, so it can be checked
// without a display.

#include "TextViewProperties.h"

#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QRect>
#include <QSize>
#include <QVector3D>

namespace morvex {

// The fixed look of the view: camera, size of the letters, shading and antialiasing.
struct ViewLook {
    // Vertical field of view. With 1 world unit per 10 points, the two design lines at 8.25 pt
    // fill most of the width of a 313 x 265 view at depth -4, are small at -10 and overflow
    // it near -1.
    static constexpr double kFieldOfViewY = 40.0;
    static constexpr double kNearPlane = 0.05; // text at depth -0.7 must not be cut
    static constexpr double kFarPlane = 100.0;
    static constexpr double kWorldUnitsPerPoint = 0.1; // em height of an 8.25 pt font: 0.825
    static constexpr float kAmbient = 0.28f;  // share of the colour seen without direct light
    static constexpr float kShininess = 40.0f; // exponent of the Blinn-Phong highlight
    static constexpr int kSamples = 4;          // multisampling; 1 when unavailable
};

struct FrameSettings {
    QSize pixelSize;                // device pixels
    double devicePixelRatio = 1.0;
    QMatrix4x4 projection;          // view space to clip space, y up
    QMatrix4x4 modelView;           // em units to view space (the camera sits at the origin)
    QMatrix3x3 normalMatrix;        // inverse transpose of modelView's upper 3 x 3
    bool mirrored = false;          // modelView turns counter-clockwise triangles clockwise
    QVector3D lightPosition;        // view space
    QVector3D foreColor;            // 0..1 RGB
    QVector3D backColor;
    float specular = 0.0f;          // 0..1
    bool lighting = true;
    bool transparent = false;
    bool drawPicture = false;       // the Picture property is set and the view is opaque
};

// Colour property 0x00BBGGRR as 0..1 RGB.
QVector3D colorFromBgr(std::uint32_t bgr);

// An angle in degrees reduced to (-360, 360) in double precision, so that huge angles keep
// their fraction of a turn before they become single precision.
float reducedDegrees(double degrees);

// Model transform: translate(Position) * rotZ * rotY * rotX * scale(Scale) * scale(em size).
// The letters turn about X first, then Y, then Z, all about the view's fixed axes.
QMatrix4x4 modelMatrix(const TextViewProperties& properties);

// The pixels (top row first) that a box given in em units can cover in the frame: its eight
// corners projected, widened by a pixel for antialiasing and clipped to the frame. When the
// box reaches behind the near plane the whole frame is returned. An empty box gives an empty
// rectangle.
QRect projectedBounds(const FrameSettings& settings, QVector3D boxMin, QVector3D boxMax);

FrameSettings makeFrameSettings(const TextViewProperties& properties, QSize logicalSize,
                                double devicePixelRatio);

} // namespace morvex
