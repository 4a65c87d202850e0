/*
 * Builds filled regions. fillRegion snaps a copy of the outlines to the grid, merges them with the
 * tessellator and triangulates the merged boundary. rectangleRegion writes a rectangle's two
 * triangles directly. Both compute bounds only when a contour was kept.
 */
#include "geometry/outline/FilledRegion.h"

#include "geometry/outline/GluTessellator.h"

#include <algorithm>

namespace morvex {
namespace {

void computeBounds(FilledRegion& region)
{
    // With an empty boundary, min and max keep their zero defaults.
    if (region.boundary.points.empty())
        return;
    region.min = region.max = region.boundary.points.front();
    for (const Point2& p : region.boundary.points) {
        region.min = {std::min(region.min.x, p.x), std::min(region.min.y, p.y)};
        region.max = {std::max(region.max.x, p.x), std::max(region.max.y, p.y)};
    }
}

}  // namespace

FilledRegion fillRegion(const ContourSet& outlines, GluTessellator& tessellator)
{
    FilledRegion region;
    // Snaps a copy, leaving the caller's outlines untouched.
    ContourSet snapped = outlines;
    snapped.snapToGrid();
    tessellator.mergeContours(snapped, region.boundary);
    if (region.boundary.contourCount() == 0)
        return region;
    tessellator.triangulate(region.boundary, region.extraPoints, region.triangles);
    computeBounds(region);
    return region;
}

FilledRegion rectangleRegion(double left, double bottom, double right, double top)
{
    FilledRegion region;
    region.boundary.addRectangle(snapToGrid(left), snapToGrid(bottom), snapToGrid(right), snapToGrid(top));
    if (region.boundary.contourCount() == 0)
        return region;
    // The points run left-bottom, right-bottom, right-top, left-top, so both triangles are
    // counter-clockwise.
    region.triangles = {0, 1, 2, 0, 2, 3};
    computeBounds(region);
    return region;
}

}  // namespace morvex
