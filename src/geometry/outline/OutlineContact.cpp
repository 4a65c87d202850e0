/*
 * Tests whether two filled regions, one of them shifted, overlap or come within a gap of each
 * other. outlinesMeet first rejects cheaply on whole-region boxes. pathsNear then keeps only the
 * contours whose own box (from contourBox) reaches the other region's box, and converts them to
 * Clipper grid integers. Finally, a's nearby contours are grown by the gap and intersected with
 * b's nearby contours, and any common area counts as meeting. Clipper exceptions come back as
 * GeometryError.
 */
#include "geometry/outline/OutlineContact.h"

#include "geometry/GeometryError.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace morvex {
namespace {

struct Box {
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
    double top = 0.0;

    // Touching counts as meeting. For example, spans 0..1 and 1.3..2 with gap 0.5 pass, since 1.3
    // <= 1.5. Boxes diagonally apart by up to gap times √2 also pass, so this is only a prefilter.
    bool meets(const Box& other, double gap) const
    {
        return left <= other.right + gap && other.left <= right + gap && bottom <= other.top + gap &&
               other.bottom <= top + gap;
    }
};

// Reads the contour's first point to seed the box, so contour c must have at least one point.
Box contourBox(const ContourSet& contours, std::size_t c, double dx, double dy)
{
    const Point2& first = contours.points[contours.contourBegin(c)];
    Box box{first.x, first.y, first.x, first.y};
    for (std::uint32_t i = contours.contourBegin(c); i < contours.contourEnd(c); ++i) {
        const Point2& p = contours.points[i];
        box = {std::min(box.left, p.x), std::min(box.bottom, p.y), std::max(box.right, p.x), std::max(box.top, p.y)};
    }
    return {box.left + dx, box.bottom + dy, box.right + dx, box.top + dy};
}

// The contours that reach within `gap` of `near`, moved by (dx, dy), in grid steps. Contours
// further away cannot meet anything inside `near`, and leaving out a hole whose outline is
// kept only adds area outside it.
ClipperLib::Paths pathsNear(const ContourSet& contours, double dx, double dy, const Box& near, double gap)
{
    ClipperLib::Paths paths;
    for (std::size_t c = 0; c < contours.contourCount(); ++c) {
        if (!contourBox(contours, c, dx, dy).meets(near, gap))
            continue;
        ClipperLib::Path& path = paths.emplace_back();
        path.reserve(contours.contourEnd(c) - contours.contourBegin(c));
        for (std::uint32_t i = contours.contourBegin(c); i < contours.contourEnd(c); ++i) {
            const Point2& p = contours.points[i];
            path.emplace_back(std::llround((p.x + dx) * kGridSteps), std::llround((p.y + dy) * kGridSteps));
        }
    }
    return paths;
}

}  // namespace

bool outlinesMeet(const FilledRegion& a, double dx, double dy, const FilledRegion& b, double gap)
{
    if (a.empty() || b.empty())
        return false;
    // Only a is moved. Both boxes are in em, before grid scaling.
    const Box boxA{a.min.x + dx, a.min.y + dy, a.max.x + dx, a.max.y + dy};
    const Box boxB{b.min.x, b.min.y, b.max.x, b.max.y};
    if (!boxA.meets(boxB, gap))
        return false;
    // Returning false here is exact: if none of a's contours reaches b's box, no grown part of a
    // can reach b.
    const ClipperLib::Paths nearB = pathsNear(a.boundary, dx, dy, boxB, gap);
    if (nearB.empty())
        return false;
    // b is filtered against a's moved box, so each side keeps only what can meet the other.
    const ClipperLib::Paths nearA = pathsNear(b.boundary, 0.0, 0.0, boxA, gap);
    if (nearA.empty())
        return false;
    try {
        ClipperLib::Paths grown;
        ClipperLib::ClipperOffset offset;
        offset.AddPaths(nearB, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        // Positive delta in grid steps pushes exterior contours outward by the gap.
        offset.Execute(grown, gap * kGridSteps);
        ClipperLib::Clipper clipper;
        clipper.AddPaths(grown, ClipperLib::ptSubject, true);
        clipper.AddPaths(nearA, ClipperLib::ptClip, true);
        ClipperLib::Paths common;
        // NonZero fill on both sides treats overlapping contours within one set as filled once.
        clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        // Any piece of intersection, however small after rounding to the grid, means the regions
        // meet.
        return !common.empty();
    } catch (const ClipperLib::clipperException& e) {
        throw GeometryError(std::string("outlinesMeet: ") + e.what());
    }
}

}  // namespace morvex
