#pragma once

// What the geometry builder groups and merges: the glyphs and bars of a laid-out text, each a
// filled region at its place on the page.

#include "geometry/cache/GlyphMeshCache.h"
#include "geometry/layout/FaceIdentity.h"
#include "geometry/outline/ContourSet.h"

#include <QRawFont>

#include <cstdint>

namespace morvex {

// One glyph or bar on the page, before grouping.
struct PageItem {
    FilledRegionPtr region;
    const QRawFont* face = nullptr;  // null for a bar
    FaceId faceId = 0;
    std::uint32_t glyph = 0;
    double barWidth = 0.0;
    double barThickness = 0.0;
    Point2 offset;                   // on the grid
    Point2 position;                 // where the layout put it, before snapping
    int firstCharacter = 0;
    int characterCount = 0;

    double left() const { return region->min.x + offset.x; }
    double right() const { return region->max.x + offset.x; }
    double bottom() const { return region->min.y + offset.y; }
    double top() const { return region->max.y + offset.y; }
};

}  // namespace morvex
