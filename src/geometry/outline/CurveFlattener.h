#pragma once

#include "geometry/outline/ContourSet.h"

#include <vector>

class QPainterPath;

namespace morvex {

// Chordal tolerance in em for a quality level 1..10: 1/16 em at 1, halving with each step
// (1/256 em at 5, 1/8192 em at 10). At 5 the design text, about 75 px to the em at depth -4,
// is off its true curves by a third of a pixel at most; finer levels cost triangles, and
// triangles are most of a frame's cost on a software rasterizer.
double flatteningTolerance(int quality);

// Turns outlines made of lines and cubic Béziers into polygons. Curves are split in half
// recursively until each piece provably lies within the tolerance of its chord, so flat or
// small curves get few points and large, tight ones many.
class CurveFlattener {
public:
    explicit CurveFlattener(double tolerance);

    double tolerance() const { return m_tolerance; }

    // Appends each subpath of `path` as a closed contour. Points are mapped (x, y) ->
    // (x * scale, -y * scale), so a y-down path in pixels comes out y-up in em units;
    // the tolerance applies to the mapped coordinates.
    void flattenPath(const QPainterPath& path, double scale, ContourSet& out) const;

    // Appends the points of one cubic after p0, ending with p3.
    void flattenCubic(Point2 p0, Point2 p1, Point2 p2, Point2 p3, std::vector<Point2>& out) const;

private:
    void subdivide(Point2 p0, Point2 p1, Point2 p2, Point2 p3, int depth, std::vector<Point2>& out) const;

    double m_tolerance = 0.0;
};

}  // namespace morvex
