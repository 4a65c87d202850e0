#pragma once

#include "geometry/outline/ContourSet.h"

namespace morvex {

// Shrinks a merged boundary (exterior contours counter-clockwise, holes clockwise, on the grid)
// by `distance` em with Clipper: straight sides move inward in parallel, inner corners become
// arcs within `arcTolerance` em of the true circle, and parts thinner than twice the distance
// vanish or split off; a part that touches itself in a point is cut there into contours of its
// own. The result is on the grid, in the same orientation, and strict (StrictContours.h).
// Throws GeometryError for a negative or non-finite distance or tolerance, or coordinates
// beyond Clipper's range.
ContourSet insetOutline(const ContourSet& outline, double distance, double arcTolerance);

}  // namespace morvex
