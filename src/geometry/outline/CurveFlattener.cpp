/*
 * Turns QPainterPath outlines into polygon contours. flattenPath walks the path's elements and
 * maps each point to scaled y-up coordinates. Each cubic goes to subdivide, which halves it until
 * a flatness bound meets the tolerance and appends only the end point of each piece. Subpaths are
 * ended through ContourSet::closeContour, which removes duplicate points and contours too small to
 * enclose area. Malformed element sequences, a quality outside 1..10 and a non-positive or
 * non-finite tolerance throw GeometryError.
 */
#include "geometry/outline/CurveFlattener.h"

#include "geometry/GeometryError.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>

namespace morvex {
namespace {

// Caps recursion at 2^24 pieces per curve, so a curve whose reach never drops under the tolerance,
// such as one with a NaN control point, still ends.
constexpr int kMaxSubdivisionDepth = 24;

Point2 midpoint(Point2 a, Point2 b)
{
    return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
}

// Distance from p to the segment a-b.
double distanceToChord(Point2 p, Point2 a, Point2 b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0.0;
    // A zero-length chord, as in a curve that loops back to its start, leaves t at 0, so the
    // distance is measured to the point a.
    if (lengthSquared > 0.0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

double flatteningTolerance(int quality)
{
    if (quality < 1 || quality > 10)
        throw GeometryError("flatteningTolerance: quality must be in 1..10, got " + std::to_string(quality));
    // Computes 2^-(quality+3). Example: quality 3 gives ldexp(1, -6) = 1/64 em.
    return std::ldexp(1.0, -(quality + 3));
}

CurveFlattener::CurveFlattener(double tolerance)
    : m_tolerance(tolerance)
{
    // The negated test also catches NaN. Infinity is rejected separately, because it would leave
    // every curve as one segment.
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        throw GeometryError("CurveFlattener: tolerance must be positive, got " + std::to_string(tolerance));
}

void CurveFlattener::flattenPath(const QPainterPath& path, double scale, ContourSet& out) const
{
    // Negating y mirrors the path, which also reverses the turning direction of every contour.
    const auto map = [scale](const QPainterPath::Element& e) { return Point2{e.x * scale, -e.y * scale}; };
    bool open = false;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // A new MoveTo ends the previous subpath, so a path needs no close element per
            // subpath.
            if (open)
                out.closeContour();
            out.points.push_back(map(e));
            open = true;
            break;
        case QPainterPath::LineToElement:
            out.points.push_back(map(e));
            break;
        case QPainterPath::CurveToElement: {
            // A CurveTo needs a start point already pushed and two following data elements. If i +
            // 2 >= count, those elements are cut off.
            if (!open || i + 2 >= count)
                throw GeometryError("CurveFlattener: truncated curve at path element " + std::to_string(i));
            // The curve starts at the last point appended, which is why each point is pushed as
            // its element is reached.
            const Point2 p0 = out.points.back();
            flattenCubic(p0, map(e), map(path.elementAt(i + 1)), map(path.elementAt(i + 2)), out.points);
            // Skips the two CurveToData elements just consumed.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            throw GeometryError("CurveFlattener: stray curve data at path element " + std::to_string(i));
        }
    }
    if (open)
        out.closeContour();
}

void CurveFlattener::flattenCubic(Point2 p0, Point2 p1, Point2 p2, Point2 p3, std::vector<Point2>& out) const
{
    subdivide(p0, p1, p2, p3, 0, out);
}

void CurveFlattener::subdivide(Point2 p0, Point2 p1, Point2 p2, Point2 p3, int depth, std::vector<Point2>& out) const
{
    // Each curve point is a convex combination of the control points in which the two inner ones
    // weigh at most 3/4 together, and distance to a segment is convex, so the curve stays within
    // 3/4 of the inner control points' largest distance from the chord p0-p3.
    const double reach = std::max(distanceToChord(p1, p0, p3), distanceToChord(p2, p0, p3));
    // Example: with tolerance 1/256 em (about 0.0039), control points 0.1 em off the chord give
    // 0.075, so the curve is split. At the depth cap, p3 is emitted even if the curve is still too
    // far off.
    if (0.75 * reach <= m_tolerance || depth >= kMaxSubdivisionDepth) {
        out.push_back(p3);
        return;
    }
    // Halving at t = 0.5 puts `mid` on the curve, and the two halves trace the original curve
    // exactly.
    const Point2 p01 = midpoint(p0, p1);
    const Point2 p12 = midpoint(p1, p2);
    const Point2 p23 = midpoint(p2, p3);
    const Point2 p012 = midpoint(p01, p12);
    const Point2 p123 = midpoint(p12, p23);
    const Point2 mid = midpoint(p012, p123);
    // The left half goes first, so points come out in curve order.
    subdivide(p0, p01, p012, mid, depth + 1, out);
    subdivide(mid, p123, p23, p3, depth + 1, out);
}

}  // namespace morvex
