#pragma once

// Boolean work on merged outlines with Clipper, on the 1/65536 em grid: unions, differences and
// outward offsets. Every result has exterior contours counter-clockwise and holes clockwise, is
// on the grid and strict (StrictContours.h), so it can be filled and extruded as it is.

#include "geometry/outline/ContourSet.h"

namespace morvex {

// The area covered by `contours` by the non-zero rule.
ContourSet uniteOutlines(const ContourSet& contours);

// The area covered by `contours` by the even-odd rule: a point is inside when an odd number of
// contours wind round it.
ContourSet uniteEvenOdd(const ContourSet& contours);

// What `a` and `b` both cover.
ContourSet intersectOutlines(const ContourSet& a, const ContourSet& b);

// What of `a` is not in `b` (both read by the non-zero rule).
ContourSet subtractOutline(const ContourSet& a, const ContourSet& b);

// `outline` grown by `distance` em (rounded corners within `arcTolerance`). Throws
// GeometryError for a negative or non-finite distance.
ContourSet growOutline(const ContourSet& outline, double distance, double arcTolerance);

// Total area of a merged boundary (holes count negative).
double outlineArea(const ContourSet& outline);

}  // namespace morvex
