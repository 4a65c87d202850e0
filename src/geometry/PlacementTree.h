#pragma once

// Boxes around runs of consecutive placements, and boxes around runs of those boxes, up to a
// handful at the top: what lets a ray find the glyph it meets without looking at every glyph
// of a long text. Text order keeps a run's glyphs close on the page (along a line, then the
// next lines), so the boxes stay tight. Built once per geometry, in linear time.

#include "geometry/TextGeometry.h"

#include <QVector3D>

#include <cstddef>
#include <vector>

namespace morvex {

class PlacementTree {
public:
    struct Box {
        QVector3D lo{1.0f, 1.0f, 1.0f}; // lo > hi: holds nothing
        QVector3D hi{0.0f, 0.0f, 0.0f};
        bool empty() const { return lo.x() > hi.x(); }
    };
    // Placements under one box of the lowest level, and boxes under one box of each level above.
    static constexpr std::size_t kLeafRun = 16;
    static constexpr std::size_t kFanOut = 8;

    PlacementTree() = default;
    explicit PlacementTree(const TextGeometry& geometry);

    // The geometry it was built for has this many placements; another geometry is not its own.
    std::size_t placementCount() const noexcept { return m_placementCount; }
    // levels()[0] holds a box per kLeafRun placements, levels()[k] one per kFanOut boxes of
    // level k - 1; the last level has at most kFanOut boxes. Empty for no placements.
    const std::vector<std::vector<Box>>& levels() const noexcept { return m_levels; }

    // The box of one placement's mesh moved by its offset, em.
    static Box placementBox(const GlyphPlacement& placement);

private:
    std::size_t m_placementCount = 0;
    std::vector<std::vector<Box>> m_levels;
};

} // namespace morvex
