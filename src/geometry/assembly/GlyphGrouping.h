#pragma once

// Glyphs and bars that touch or overlap, grouped so that each group becomes one solid.

#include "geometry/assembly/PageItem.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace morvex {

class Grouping {
public:
    // Items whose bounds touch or overlap and that `meet` (their outlines touch or overlap)
    // join one group. A sweep over the items sorted by left edge, with the items still open
    // kept per 1 em row, so each is compared only with its neighbours in x and y however many
    // lines the text has.
    Grouping(const std::vector<PageItem>& items, const std::function<bool(const PageItem&, const PageItem&)>& meet);

    // The group of item i, named by one of its members.
    std::uint32_t find(std::uint32_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }

private:
    void unite(std::uint32_t a, std::uint32_t b) { m_parent[find(a)] = find(b); }

    std::vector<std::uint32_t> m_parent;
};

}  // namespace morvex
