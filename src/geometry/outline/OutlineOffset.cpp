#include "geometry/outline/OutlineOffset.h"

#include "geometry/GeometryError.h"
#include "geometry/outline/StrictContours.h"

#include <clipper.hpp>

#include <cmath>
#include <string>

namespace morvex {

ContourSet insetOutline(const ContourSet& outline, double distance, double arcTolerance)
{
    if (!(distance >= 0.0) || !std::isfinite(distance) || !(arcTolerance > 0.0) || !std::isfinite(arcTolerance))
        throw GeometryError("insetOutline: distance must be finite and not negative and the arc tolerance positive, got " +
                            std::to_string(distance) + " and " + std::to_string(arcTolerance));

    ClipperLib::Paths paths(outline.contourCount());
    for (std::size_t c = 0; c < outline.contourCount(); ++c) {
        for (std::uint32_t i = outline.contourBegin(c); i < outline.contourEnd(c); ++i) {
            const Point2& p = outline.points[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                throw GeometryError("insetOutline: outline point " + std::to_string(i) + " is not finite");
            paths[c].emplace_back(std::llround(p.x * kGridSteps), std::llround(p.y * kGridSteps));
        }
    }

    ClipperLib::Paths result;
    try {
        ClipperLib::ClipperOffset offset(2.0, arcTolerance * kGridSteps);
        offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        offset.Execute(result, -distance * kGridSteps);
        // The offset's own union may leave parts touching themselves; a strictly simple union
        // splits them into separate contours.
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPaths(result, ClipperLib::ptSubject, true);
        clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const ClipperLib::clipperException& e) {
        throw GeometryError(std::string("insetOutline: ") + e.what());
    }

    ContourSet inset;
    for (const ClipperLib::Path& path : result) {
        for (const ClipperLib::IntPoint& p : path)
            inset.points.push_back({static_cast<double>(p.X) / kGridSteps, static_cast<double>(p.Y) / kGridSteps});
        inset.closeContour();
    }
    makeStrict(inset);
    return inset;
}

}  // namespace morvex
