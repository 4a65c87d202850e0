/*
 * Tracks one merge's member count, boundary points and bounding box; admits tests a candidate
 * against these totals before add folds it in.
 */
#include "geometry/assembly/MergeSize.h"

#include "geometry/TextGeometryBuilder.h"

#include <algorithm>

namespace morvex {

bool MergeSize::admits(std::uint32_t m) const
{
    const PageItem& item = (*m_items)[m];
    // The first member is always admitted, even one past every limit, so any item can stand alone
    // as a merge.
    if (m_members == 0)
        return true;
    return m_members < kMaxClusterMembers &&
           m_points + item.region->boundary.points.size() <= kMaxClusterPoints &&
           std::max(m_right, item.right()) - std::min(m_left, item.left()) <= kMaxMergeExtent &&
           std::max(m_top, item.top()) - std::min(m_bottom, item.bottom()) <= kMaxMergeExtent;
}

void MergeSize::add(std::uint32_t m)
{
    const PageItem& item = (*m_items)[m];
    // With no members yet, the box is the item's own; the zeroed fields would otherwise stretch a
    // merge far from the origin back to 0.
    m_left = m_members == 0 ? item.left() : std::min(m_left, item.left());
    m_right = m_members == 0 ? item.right() : std::max(m_right, item.right());
    m_bottom = m_members == 0 ? item.bottom() : std::min(m_bottom, item.bottom());
    m_top = m_members == 0 ? item.top() : std::max(m_top, item.top());
    ++m_members;
    m_points += item.region->boundary.points.size();
}

bool fitsOneMerge(const std::vector<PageItem>& items, const std::vector<std::uint32_t>& members)
{
    MergeSize size(items);
    // Every total only grows, so the whole set fits exactly when each step is admitted.
    for (std::uint32_t m : members) {
        if (!size.admits(m))
            return false;
        size.add(m);
    }
    return true;
}

}  // namespace morvex
