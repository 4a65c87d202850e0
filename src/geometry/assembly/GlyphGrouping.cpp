/*
 * Groups page items with a union-find: each item starts as its own parent, unite links the roots
 * that find returns, and find halves the path as it walks. The constructor visits items in order
 * of left edge and keeps, per em row, the items whose right edge has not yet been passed.
 */
#include "geometry/assembly/GlyphGrouping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace morvex {
namespace {

constexpr std::size_t kDenseRow = 512;  // glyphs piled up past this join without pair tests

}  // namespace

Grouping::Grouping(const std::vector<PageItem>& items, const std::function<bool(const PageItem&, const PageItem&)>& meet)
    : m_parent(items.size())
{
    const auto count = static_cast<std::uint32_t>(items.size());
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_parent[i] = order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return items[a].left() < items[b].left(); });

    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> open;
    for (std::uint32_t i : order) {
        const PageItem& item = items[i];
        // An item spanning y from -0.2 to 0.7 falls in rows -1 and 0, so it is compared with the
        // items open in both rows.
        const auto firstRow = static_cast<std::int64_t>(std::floor(item.bottom()));
        const auto lastRow = static_cast<std::int64_t>(std::floor(item.top()));
        for (std::int64_t row = firstRow; row <= lastRow; ++row) {
            std::vector<std::uint32_t>& active = open[row];
            // Later items start no further left, so an item ending left of this one can touch none
            // of them.
            std::erase_if(active, [&](std::uint32_t j) { return items[j].right() < item.left(); });
            // A crowded row joins the new item to its first open item without calling meet, and
            // does not add it, so the list stops growing.
            if (active.size() > kDenseRow) {
                unite(i, active.front());
                continue;
            }
            for (std::uint32_t j : active) {
                // Vertical overlap and distinct groups are checked first, so meet runs only for
                // pairs that could still change the grouping.
                if (item.bottom() <= items[j].top() && items[j].bottom() <= item.top() && find(i) != find(j) &&
                    meet(items[j], item))
                    unite(i, j);
            }
            active.push_back(i);
        }
    }
}

}  // namespace morvex
