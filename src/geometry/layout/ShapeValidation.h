#pragma once

// The limits a text's shape must keep to before anything is laid out or built. The text's
// length and the bevel's steps are the shared limits of base/Limits.h; a longer text (a 1 MiB
// text builds in about 1.5 s of CPU and under 200 MB) is refused with a GeometryError rather
// than cut.

#include "base/Limits.h"
#include "geometry/layout/TextShape.h"

namespace morvex {

// Largest line spacing factor and letter spacing (em, either sign) accepted.
inline constexpr double kMaxLineSpacing = 100.0;
inline constexpr double kMaxLetterSpacing = 100.0;

// Throws GeometryError naming `operation` when a field of the shape is out of range.
void validateShape(const TextShape& shape, const char* operation);

}  // namespace morvex
