#include "geometry/outline/OutlineOffset.h"

#include "geometry/GeometryError.h"
#include "geometry/outline/StrictContours.h"

#include <clipper.hpp>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace morvex {
namespace {

struct IntPointHash {
    std::size_t operator()(const ClipperLib::IntPoint& p) const
    {
        return std::hash<ClipperLib::cInt>()(p.X) * 0x9E3779B97F4A7C15ull ^ std::hash<ClipperLib::cInt>()(p.Y);
    }
};

// Cuts every ring that passes through one point more than once into rings that pass through
// it once, each keeping its winding: a part of the inset that touches itself becomes separate
// contours. Pieces of fewer than three points are spikes and dropped. (Clipper's strictly
// simple union cuts these too, and rings where a corner rests on an edge, which makeStrict
// moves apart instead; but it compares every pair of a ring's points, which the long merged
// outline of a joined run paid for at every inset.)
ClipperLib::Paths splitAtTouchingPoints(const ClipperLib::Paths& rings)
{
    ClipperLib::Paths out;
    ClipperLib::Path open;
    std::unordered_map<ClipperLib::IntPoint, std::size_t, IntPointHash> onPath;
    for (const ClipperLib::Path& ring : rings) {
        open.clear();
        onPath.clear();
        for (const ClipperLib::IntPoint& p : ring) {
            const auto [at, added] = onPath.try_emplace(p, open.size());
            if (added) {
                open.push_back(p);
                continue;
            }
            // The path since p's first visit closes a loop of its own.
            const std::size_t from = at->second;
            for (std::size_t k = from + 1; k < open.size(); ++k)
                onPath.erase(open[k]);
            if (open.size() - from >= 3)
                out.emplace_back(open.begin() + static_cast<std::ptrdiff_t>(from), open.end());
            open.resize(from + 1);
        }
        if (open.size() >= 3)
            out.push_back(open);
    }
    return out;
}

}  // namespace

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
    } catch (const ClipperLib::clipperException& e) {
        throw GeometryError(std::string("insetOutline: ") + e.what());
    }

    // The offset's own union may leave parts touching themselves.
    ContourSet inset;
    for (const ClipperLib::Path& path : splitAtTouchingPoints(result)) {
        for (const ClipperLib::IntPoint& p : path)
            inset.points.push_back({static_cast<double>(p.X) / kGridSteps, static_cast<double>(p.Y) / kGridSteps});
        inset.closeContour();
    }
    makeStrict(inset);
    return inset;
}

}  // namespace morvex
