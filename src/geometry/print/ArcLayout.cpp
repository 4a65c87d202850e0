/*
 * Lays text along a circle. Each distinct glyph mesh's front-cap outline is built once. Every
 * placement is then rotated about the middle of its box on its baseline and set on a circle whose
 * radius follows its line. Horizontal distance from the text's middle becomes arc length. The
 * snapped results are united into one boundary.
 */
#include "geometry/print/ArcLayout.h"

#include "geometry/GeometryError.h"
#include "geometry/print/CapOutline.h"
#include "geometry/print/OutlineBoolean.h"

#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace morvex {

ContourSet arcOutline(const TextGeometry& geometry, double radius)
{
    // The sign chooses the side: positive sets text over the top, outside the circle; negative
    // sets it inside, along the bottom.
    if (!std::isfinite(radius) || radius == 0.0)
        throw GeometryError("arc: the radius must be a finite length other than 0, got " + std::to_string(radius));
    const bool outside = radius > 0.0;
    const double r0 = std::abs(radius);
    // The text's horizontal middle maps to angle 0, the top or bottom of the circle.
    const double middle = 0.5 * (static_cast<double>(geometry.boundsMin.x()) + geometry.boundsMax.x());
    const double width = static_cast<double>(geometry.boundsMax.x()) - geometry.boundsMin.x();

    // Keyed by mesh pointer, so placements that share a mesh reuse one outline.
    std::map<const GlyphMesh*, ContourSet> outlines;
    ContourSet all;
    for (const GlyphPlacement& placement : geometry.placements) {
        auto [it, added] = outlines.try_emplace(placement.mesh.get());
        if (added)
            it->second = frontCapOutline(placement.mesh->mesh);
        const ContourSet& shape = it->second;
        const double pivotX = placement.dx + 0.5 * (static_cast<double>(placement.mesh->mesh.boundsMin.x()) +
                                                    placement.mesh->mesh.boundsMax.x());
        const double baseline = placement.dy;
        // Lines go down: further in on the outside of a circle, further out inside it.
        const double r = outside ? r0 + baseline : r0 - baseline;
        if (!(r > 0.0))
            throw GeometryError("arc: a line falls through the circle's centre (radius " + std::to_string(r0) +
                                " em, line " + std::to_string(-baseline) + " em down)");
        // The text width becomes arc length on this line's circle, so it must fit in one turn.
        if (width > 2.0 * std::numbers::pi * r)
            throw GeometryError("arc: the text (" + std::to_string(width) + " em) is longer than the circle (" +
                                std::to_string(2.0 * std::numbers::pi * r) + " em)");
        // Keeps arc length. With r = 1 and a pivot 1.57 em right of the middle, theta ≈ 1.57, a
        // quarter turn.
        const double theta = (pivotX - middle) / r;
        const double c = std::cos(theta), s = std::sin(theta);
        // Outside: the centre is below, at (0, -r0); inside: above, at (0, r0).
        const double px = r * s;
        const double py = outside ? -r0 + r * c : r0 - r * c;
        const double turn = outside ? -1.0 : 1.0;  // clockwise over the top, anticlockwise along the bottom
        // Each point is rotated by theta about the pivot, clockwise when outside. The pivot lands
        // at (r·sinθ, py).
        for (std::size_t k = 0; k < shape.contourCount(); ++k) {
            for (std::uint32_t i = shape.contourBegin(k); i < shape.contourEnd(k); ++i) {
                const double u = shape.points[i].x + placement.dx - pivotX;
                const double v = shape.points[i].y;  // glyph-local: above the baseline
                const double x = px + u * c - turn * v * s;
                const double y = py + turn * u * s + v * c;
                // Snapped so the united outline stays on the grid.
                all.points.push_back(snapToGrid(Point2{x, y}));
            }
            all.closeContour();
        }
    }
    // Neighbouring glyphs may overlap once curved, so all outlines are merged.
    return uniteOutlines(all);
}

}  // namespace morvex
