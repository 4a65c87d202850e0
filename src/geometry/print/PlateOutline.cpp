#include "geometry/print/PlateOutline.h"

#include "geometry/GeometryError.h"
#include "geometry/outline/StrictContours.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace morvex {

ContourSet plateOutline(PlateShape shape, double left, double bottom, double right, double top, double margin,
                        double cornerRadius, double arcTolerance)
{
    if (!std::isfinite(left) || !std::isfinite(bottom) || !std::isfinite(right) || !std::isfinite(top) ||
        !(right > left) || !(top > bottom))
        throw GeometryError("plateOutline: the text's bounds are empty or not finite");
    if (!std::isfinite(margin) || margin < 0.0 || !std::isfinite(cornerRadius) || cornerRadius < 0.0 ||
        !(arcTolerance > 0.0))
        throw GeometryError("plateOutline: margin " + std::to_string(margin) + " and corner radius " +
                            std::to_string(cornerRadius) + " must be finite and not negative");
    if (shape == PlateShape::Circle) {
        const double cx = 0.5 * (left + right), cy = 0.5 * (bottom + top);
        const double radius = 0.5 * std::hypot(right - left, top - bottom) + margin;
        const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - std::min(arcTolerance, radius) / radius));
        const int steps = std::clamp(static_cast<int>(std::ceil(2.0 * std::numbers::pi / step)), 16, 1024);
        ContourSet disc;
        for (int i = 0; i < steps; ++i) {
            const double a = 2.0 * std::numbers::pi * i / steps;
            disc.points.push_back({snapToGrid(cx + radius * std::cos(a)), snapToGrid(cy + radius * std::sin(a))});
        }
        disc.closeContour();
        makeStrict(disc);
        return disc;
    }
    // A rounded corner cuts into the square corner it replaces by (1 - 1/sqrt 2) of its radius along
    // the diagonal: the margin grows where needed so that the letters' box, corners included,
    // stays on the plate (chords fall inside their arc by up to arcTolerance).
    // The largest corner is a capsule's round end: a rounded plate's radius is clamped to it, so
    // that a large radius rounds the plate fully and never grows it further.
    constexpr double kCornerCut = 1.0 - 1.0 / std::numbers::sqrt2;
    const double capsuleMargin =
        (kCornerCut * 0.5 * std::min(right - left, top - bottom) + arcTolerance) / (1.0 - kCornerCut);
    if (shape == PlateShape::Rounded) {
        cornerRadius = std::min(cornerRadius, 0.5 * std::min(right - left, top - bottom) + std::max(margin, capsuleMargin));
        margin = std::max(margin, kCornerCut * cornerRadius + arcTolerance);
    } else if (shape == PlateShape::Capsule) {
        margin = std::max(margin, capsuleMargin);
    }
    const double x0 = snapToGrid(left - margin), x1 = snapToGrid(right + margin);
    const double y0 = snapToGrid(bottom - margin), y1 = snapToGrid(top + margin);
    const double halfShort = 0.5 * std::min(x1 - x0, y1 - y0);
    double radius = 0.0;
    if (shape == PlateShape::Rounded)
        radius = std::min(cornerRadius, halfShort);
    else if (shape == PlateShape::Capsule)
        radius = halfShort;

    ContourSet outline;
    if (radius <= 2.0 / kGridSteps) {
        outline.addRectangle(x0, y0, x1, y1);
        return outline;
    }
    // Enough steps per quarter that the chord strays at most arcTolerance from the arc.
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - std::min(arcTolerance, radius) / radius));
    const int steps = std::clamp(static_cast<int>(std::ceil(0.5 * std::numbers::pi / step)), 1, 256);
    // The corners' centres on the grid; centres a grid step or two apart become one, so that a
    // capsule's ends meet in a point rather than leave a sliver of a side that the cap's
    // triangulation and the walls would see differently.
    const auto centres = [radius](double low, double high) {
        double from = snapToGrid(low + radius), to = snapToGrid(high - radius);
        if (to - from < 2.5 / kGridSteps)
            from = to = snapToGrid(0.5 * (low + high));
        return std::pair{from, to};
    };
    const auto [westX, eastX] = centres(x0, x1);
    const auto [southY, northY] = centres(y0, y1);
    const double cx[4] = {eastX, westX, westX, eastX};
    const double cy[4] = {southY, southY, northY, northY};
    const double startAngle[4] = {-0.5 * std::numbers::pi, std::numbers::pi, 0.5 * std::numbers::pi, 0.0};
    // Counter-clockwise from the bottom right corner: right side, top, left side, bottom.
    const int order[4] = {0, 3, 2, 1};
    for (const int corner : order) {
        for (int i = 0; i <= steps; ++i) {
            const double a = startAngle[corner] + 0.5 * std::numbers::pi * i / steps;
            outline.points.push_back({snapToGrid(cx[corner] + radius * std::cos(a)), snapToGrid(cy[corner] + radius * std::sin(a))});
        }
    }
    outline.closeContour();
    makeStrict(outline);
    return outline;
}

}  // namespace morvex
