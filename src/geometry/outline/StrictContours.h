#pragma once

#include "geometry/outline/ContourSet.h"

namespace morvex {

// Prepares a merged boundary (on the grid, filled region to the left of every edge) for an
// extrusion in which every edge joins exactly two triangles:
// - drops points where a contour runs straight on or turns back on itself, since they give
//   the fill zero-area triangles;
// - where a point lies on another part of the boundary (two parts touching in a point, or a
//   corner resting on an edge), moves it a few grid steps into its own filled area, so the
//   walls of the two parts no longer share an edge.
// Contours left with fewer than three points are dropped.
void makeStrict(ContourSet& contours);

}  // namespace morvex
