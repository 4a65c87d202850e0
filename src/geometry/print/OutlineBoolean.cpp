/*
 * Each operation turns its ContourSets into Clipper integer paths by scaling every point onto the
 * grid and rounding it, runs one Clipper operation, and turns the result back into a ContourSet
 * that makeStrict then tidies. toPaths refuses any point that is not finite or too far out before
 * Clipper sees it, and run turns Clipper's own exceptions into GeometryError tagged with the
 * caller's name. growOutline offsets first and then passes the offset paths through a union, so
 * its result goes back through the same conversion. outlineArea works on the ContourSet alone,
 * without Clipper.
 */
#include "geometry/print/OutlineBoolean.h"

#include "geometry/GeometryError.h"
#include "geometry/outline/StrictContours.h"

#include <clipper.hpp>

#include <cmath>
#include <string>

namespace morvex {
namespace {

// Clipper works on 62-bit integers; a grid coordinate beyond this is refused, not wrapped.
constexpr double kMaxGridCoordinate = 4.0e15;

// One path per contour, in contour order; the index in the error message counts from the start of
// contours.points, not from the start of the contour.
ClipperLib::Paths toPaths(const ContourSet& contours, const char* what)
{
    ClipperLib::Paths paths(contours.contourCount());
    for (std::size_t c = 0; c < contours.contourCount(); ++c) {
        for (std::uint32_t i = contours.contourBegin(c); i < contours.contourEnd(c); ++i) {
            const Point2& p = contours.points[i];
            const double x = p.x * kGridSteps;
            const double y = p.y * kGridSteps;
            // The check is on the scaled value, so the limit in em is kMaxGridCoordinate divided
            // by kGridSteps; a NaN already fails isfinite.
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kMaxGridCoordinate ||
                std::abs(y) > kMaxGridCoordinate)
                throw GeometryError(std::string(what) + ": outline point " + std::to_string(i) +
                                    " is not finite or too far out");
            // On the 1/65536 em grid a point at x = 0.5 em becomes 32768; llround sends halves
            // away from zero.
            paths[c].emplace_back(std::llround(x), std::llround(y));
        }
    }
    return paths;
}

// Each Clipper path becomes one closed contour, scaled back to em by the same kGridSteps.
ContourSet fromPaths(const ClipperLib::Paths& paths)
{
    ContourSet out;
    for (const ClipperLib::Path& path : paths) {
        for (const ClipperLib::IntPoint& p : path)
            out.points.push_back({static_cast<double>(p.X) / kGridSteps, static_cast<double>(p.Y) / kGridSteps});
        out.closeContour();
    }
    makeStrict(out);
    return out;
}

// Subject and clip are read with the same fill rule; a union is run on the subject alone, so it
// merges that outline's own overlaps.
ContourSet run(ClipperLib::ClipType type, const ClipperLib::Paths& subject, const ClipperLib::Paths& clip,
               const char* what, ClipperLib::PolyFillType fill = ClipperLib::pftNonZero)
{
    ClipperLib::Paths result;
    try {
        ClipperLib::Clipper clipper;
        // Clipper then splits polygons that touch at a vertex into separate ones.
        clipper.StrictlySimple(true);
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        if (!clip.empty())
            clipper.AddPaths(clip, ClipperLib::ptClip, true);
        clipper.Execute(type, result, fill, fill);
    } catch (const ClipperLib::clipperException& e) {
        throw GeometryError(std::string(what) + ": " + e.what());
    }
    return fromPaths(result);
}

}  // namespace

ContourSet uniteOutlines(const ContourSet& contours)
{
    return run(ClipperLib::ctUnion, toPaths(contours, "uniteOutlines"), {}, "uniteOutlines");
}

ContourSet uniteEvenOdd(const ContourSet& contours)
{
    return run(ClipperLib::ctUnion, toPaths(contours, "uniteEvenOdd"), {}, "uniteEvenOdd", ClipperLib::pftEvenOdd);
}

ContourSet intersectOutlines(const ContourSet& a, const ContourSet& b)
{
    return run(ClipperLib::ctIntersection, toPaths(a, "intersectOutlines"), toPaths(b, "intersectOutlines"),
               "intersectOutlines");
}

ContourSet subtractOutline(const ContourSet& a, const ContourSet& b)
{
    return run(ClipperLib::ctDifference, toPaths(a, "subtractOutline"), toPaths(b, "subtractOutline"),
               "subtractOutline");
}

ContourSet growOutline(const ContourSet& outline, double distance, double arcTolerance)
{
    if (!(distance >= 0.0) || !std::isfinite(distance) || !(arcTolerance > 0.0) || !std::isfinite(arcTolerance))
        throw GeometryError("growOutline: distance must be finite and not negative and the arc tolerance positive, got " +
                            std::to_string(distance) + " and " + std::to_string(arcTolerance));
    ClipperLib::Paths result;
    try {
        // Clipper takes the arc tolerance in grid units, so the em tolerance is scaled; the miter
        // limit plays no part with round joins.
        ClipperLib::ClipperOffset offset(2.0, arcTolerance * kGridSteps);
        offset.AddPaths(toPaths(outline, "growOutline"), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        // The offset distance is in grid units too; a distance of zero still goes through and
        // comes back re-united.
        offset.Execute(result, distance * kGridSteps);
    } catch (const ClipperLib::clipperException& e) {
        throw GeometryError(std::string("growOutline: ") + e.what());
    }
    // The union merges any overlaps the offset leaves, by the non-zero rule.
    return run(ClipperLib::ctUnion, result, {}, "growOutline");
}

double outlineArea(const ContourSet& outline)
{
    // Counter-clockwise exteriors add and clockwise holes subtract: a 2 by 2 square with a 1 by 1
    // hole gives 3.
    double area = 0.0;
    for (std::size_t c = 0; c < outline.contourCount(); ++c)
        area += outline.signedArea(c);
    return area;
}

}  // namespace morvex
