/*
 * Tells whether two filled regions, the first moved by (dx, dy), come within gap of each other. A
 * bounding-box test first rules out distant pairs. Otherwise the first outline is grown by gap
 * with Clipper's miter offset and intersected with the second, both on an integer grid of
 * kGridSteps per unit.
 */
#include "OutlineContact.h"

#include "GeometryError.h"

#include <clipper.hpp>

#include <cmath>
#include <string>

namespace morvex {
namespace {

ClipperLib::Paths toPaths(const ContourSet& contours, double dx, double dy)
{
    ClipperLib::Paths paths(contours.contourCount());
    for (std::size_t c = 0; c < contours.contourCount(); ++c) {
        paths[c].reserve(contours.contourEnd(c) - contours.contourBegin(c));
        for (std::uint32_t i = contours.contourBegin(c); i < contours.contourEnd(c); ++i) {
            const Point2& p = contours.points[i];
            // Clipper works on integers, so each moved point is scaled by kGridSteps and rounded
            // to the nearest grid point.
            paths[c].emplace_back(std::llround((p.x + dx) * kGridSteps), std::llround((p.y + dy) * kGridSteps));
        }
    }
    return paths;
}

}  // namespace

bool outlinesMeet(const FilledRegion& a, double dx, double dy, const FilledRegion& b, double gap)
{
    if (a.empty() || b.empty())
        return false;
    // Boxes that lie more than gap apart on either axis cannot meet.
    if (a.min.x + dx > b.max.x + gap || b.min.x > a.max.x + dx + gap || a.min.y + dy > b.max.y + gap ||
        b.min.y > a.max.y + dy + gap)
        return false;
    try {
        ClipperLib::Paths grown;
        ClipperLib::ClipperOffset offset;
        offset.AddPaths(toPaths(a.boundary, dx, dy), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(grown, gap * kGridSteps);
        ClipperLib::Clipper clipper;
        clipper.AddPaths(grown, ClipperLib::ptSubject, true);
        clipper.AddPaths(toPaths(b.boundary, 0.0, 0.0), ClipperLib::ptClip, true);
        ClipperLib::Paths common;
        // Both sides use NonZero filling; any shared area, however small, counts as meeting.
        clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        return !common.empty();
    } catch (const ClipperLib::clipperException& e) {
        throw GeometryError(std::string("outlinesMeet: ") + e.what());
    }
}

}  // namespace morvex
