#pragma once

#include "geometry/TextGeometry.h"
#include "geometry/outline/ContourSet.h"

namespace morvex {

// The text's merged outline laid along a circle of `radius` em: each placed glyph (or merged
// cluster) keeps its shape and turns to stand upright on the circle, its baseline point moved
// to the arc length along the circle that its distance from the text's middle gives. A positive
// radius puts the text on the outside of the circle, reading over its top (the circle's centre
// below the text); a negative one inside it, reading along its bottom (the centre above). Lines
// after the first follow circles further in (positive) or further out (negative).
// Throws GeometryError for a radius of zero or not finite, a text longer than the circle, or a
// line falling through the centre.
ContourSet arcOutline(const TextGeometry& geometry, double radius);

}  // namespace morvex
