#pragma once

// How large one merge of touching glyphs may grow, so that its cost does not grow with the text.

#include "geometry/assembly/PageItem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

// Boundary points merged at once: the tessellator's cost per point grows with the merge.
inline constexpr std::size_t kMaxClusterPoints = 2048;
// Widest or tallest merge, in em. A merged mesh is made around its first member and kept in
// floats, which hold the geometry grid exactly only within 256 em of it; slivers further out
// can flip. Bars are cut into segments that fit.
inline constexpr double kMaxMergeExtent = 128.0;
inline constexpr double kBarSegment = 64.0;

// What a merge takes so far: members, boundary points and the box around them.
class MergeSize {
public:
    explicit MergeSize(const std::vector<PageItem>& items) : m_items(&items) {}

    // Whether `m` can join without the merge growing past its limits.
    bool admits(std::uint32_t m) const;
    void add(std::uint32_t m);

private:
    const std::vector<PageItem>* m_items = nullptr;
    std::size_t m_members = 0;
    std::size_t m_points = 0;
    double m_left = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
    double m_top = 0.0;
};

// Whether `members` of `items`, all of them, make one merge within the limits.
bool fitsOneMerge(const std::vector<PageItem>& items, const std::vector<std::uint32_t>& members);

}  // namespace morvex
