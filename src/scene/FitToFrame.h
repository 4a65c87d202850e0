#pragma once

// Scaling the text so that it fills the frame, whatever its length: the scene's `fit`.

#include <QMatrix4x4>
#include <QVector3D>

namespace morvex {

// How much of the frame's width or height a fitted text fills: a thin margin stays free.
inline constexpr float kFitShare = 0.92f;

// The factor by which the text, scaled about its position (view space), just fits the frame:
// the eight corners of its box (em, mapped to view space by modelView) all lie within kFitShare
// of the frame and in front of the near plane, and one of them touches that limit. Larger than 1
// when the text is small, smaller when it overflows. 1 when nothing can fit (an empty or flat
// box, or a position outside the frame).
float fitToFrame(const QMatrix4x4& projection, const QMatrix4x4& modelView, QVector3D position, QVector3D boxMin,
                 QVector3D boxMax);

} // namespace morvex
