#pragma once

#include "geometry/outline/ContourSet.h"

#include <cstdint>
#include <vector>

namespace morvex {

// Clean-ups of a counter-clockwise 2D triangulation whose points lie on the grid. Both keep the
// outer edges of the triangulated area as they are, so walls or neighbouring surfaces built from
// the same edges still meet it exactly.

// Replaces zero-area triangles (a corner lying on the opposite side) by splitting the neighbour
// across their long side at that corner. Returns how many zero-area triangles were left,
// which happens only when one lies along the outer edge of the area.
std::size_t repairDegenerateTriangles(const std::vector<Point2>& points, std::vector<std::uint32_t>& triangles);

// Flips inner edges until the triangulation is Delaunay within its outer edges: long slivers
// across the area become short, well-shaped triangles.
void flipToDelaunay(const std::vector<Point2>& points, std::vector<std::uint32_t>& triangles);

}  // namespace morvex
