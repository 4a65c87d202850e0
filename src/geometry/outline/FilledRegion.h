#pragma once

#include "geometry/outline/ContourSet.h"

#include <cstdint>
#include <vector>

namespace morvex {

class GluTessellator;

// A filled 2D shape ready to extrude: its merged boundary (exterior contours counter-clockwise,
// holes clockwise) and the triangles that fill it. Glyphs are filled once and reused wherever
// they are placed.
struct FilledRegion {
    ContourSet boundary;
    std::vector<Point2> extraPoints;       // vertices the tessellator added inside the fill
    std::vector<std::uint32_t> triangles;  // counter-clockwise; boundary points first, then extraPoints
    Point2 min;                            // bounds of the boundary
    Point2 max;

    bool empty() const { return triangles.empty(); }
};

// One use of a region, moved by (dx, dy), which the extruder rounds to the grid.
struct PlacedRegion {
    const FilledRegion* region = nullptr;
    double dx = 0.0;
    double dy = 0.0;
};

// Merges `outlines` by the non-zero rule and fills the result, all on the grid (ContourSet.h).
FilledRegion fillRegion(const ContourSet& outlines, GluTessellator& tessellator);

// An axis-aligned rectangle, filled without the tessellator. Empty when it has no area.
FilledRegion rectangleRegion(double left, double bottom, double right, double top);

}  // namespace morvex
