#pragma once

// Everything one frame of the 3D text view needs: camera, model transform, light and colours,
// computed from the scene's plain description (SceneState). No OpenGL and no property model, so
// it can be checked without a display and fed from any front end.

#include "base/Limits.h"
#include "scene/SceneState.h"

#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector3D>
#include <QVector4D>

#include <array>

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
    static constexpr int kSamples = kDefaultAntialiasing; // multisampling; 1 when unavailable
};

struct FrameSettings {
    QSize pixelSize;                // device pixels
    double devicePixelRatio = 1.0;
    // Where this frame's top-left pixel lies in the widget's whole frame: (0, 0) unless the
    // frame is only the visible part of the widget (cropFrame).
    QPoint frameOrigin;
    QMatrix4x4 projection;          // view space to clip space, y up
    QMatrix4x4 modelView;           // em units to view space (the camera sits at the origin)
    QMatrix3x3 normalMatrix;        // inverse transpose of modelView's upper 3 x 3
    bool mirrored = false;          // modelView turns counter-clockwise triangles clockwise
    QVector3D lightPosition;        // view space
    QVector3D foreColor;            // 0..1 RGB: the front and back caps
    QVector3D sideColor;            // the walls and bevels; the fore colour unless set apart
    QVector3D backColor;
    float specular = 0.0f;          // 0..1
    bool lighting = true;
    bool transparent = false;
    bool drawPicture = false;       // the Picture property is set and the view is opaque
};

// An angle in degrees reduced to (-360, 360) in double precision, so that huge angles keep
// their fraction of a turn before they become single precision.
float reducedDegrees(double degrees);

// Model transform: translate(Position) * rotZ * rotY * rotX * scale(Scale) * scale(em size)
// * translate(-centre). centre (em) is the point of the text that sits at Position, normally
// the middle of its bounds (TextGeometry::centre()). The letters turn about X first, then Y,
// then Z, all about the view's fixed axes.
QMatrix4x4 modelMatrix(const SceneState& scene, QVector3D centre = {});

// The pixels (top row first) that a box given in em units can cover in the frame: its eight
// corners projected, widened by a pixel for antialiasing and clipped to the frame. When the
// box reaches behind the near plane the whole frame is returned. An empty box gives an empty
// rectangle.
QRect projectedBounds(const FrameSettings& settings, QVector3D boxMin, QVector3D boxMax);

// How a box given in em units lies against the frame's viewing volume (near and far planes
// included): wholly outside it, wholly inside, or across its edge. Conservative: a box that
// misses the volume only past a corner may count as Partial.
enum class FrustumSide { Outside, Inside, Partial };
FrustumSide frustumSide(const QMatrix4x4& emToClip, QVector3D boxMin, QVector3D boxMax);
// The same for a box whose eight corners are already in clip space.
FrustumSide frustumSide(const std::array<QVector4D, 8>& clipCorners);

// The text's box in em, for a scene that fits the text to the frame; empty: nothing to fit.
struct TextBox {
    QVector3D min{1.0f, 1.0f, 1.0f};
    QVector3D max{0.0f, 0.0f, 0.0f};
};

FrameSettings makeFrameSettings(const SceneState& scene, QSize logicalSize,
                                double devicePixelRatio, QVector3D centre = {}, const TextBox& box = {});

// The part of a frame inside `part` (device pixels of `whole`, clipped to it), as a frame of
// its own: same camera with an off-centre frustum, so each of its pixels shows exactly what the
// same pixel of the whole frame shows. Its frameOrigin is whole.frameOrigin + part's top-left.
// Returns a frame of empty pixelSize when part misses the whole frame.
FrameSettings cropFrame(const FrameSettings& whole, QRect part);

} // namespace morvex
