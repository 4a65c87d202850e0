#include "geometry/outline/PlanarTriangulation.h"

#include <cmath>
#include <unordered_map>

namespace morvex {
namespace {

__extension__ typedef __int128 Int128;  // GCC and Clang both have it; ISO C++ does not

struct GridPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

std::vector<GridPoint> toGrid(const std::vector<Point2>& points)
{
    std::vector<GridPoint> grid;
    grid.reserve(points.size());
    for (const Point2& p : points)
        grid.push_back({std::llround(p.x * kGridSteps), std::llround(p.y * kGridSteps)});
    return grid;
}

std::int64_t orient(const GridPoint& a, const GridPoint& b, const GridPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Positive when d lies inside the circle through the counter-clockwise a, b, c. Exact: relative
// coordinates below 2^25 grid steps keep every term within 128 bits.
bool inCircle(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d)
{
    const Int128 adx = a.x - d.x, ady = a.y - d.y;
    const Int128 bdx = b.x - d.x, bdy = b.y - d.y;
    const Int128 cdx = c.x - d.x, cdy = c.y - d.y;
    const Int128 alift = adx * adx + ady * ady;
    const Int128 blift = bdx * bdx + bdy * bdy;
    const Int128 clift = cdx * cdx + cdy * cdy;
    const Int128 det = alift * (bdx * cdy - bdy * cdx) + blift * (cdx * ady - cdy * adx) + clift * (adx * bdy - ady * bdx);
    return det > 0;
}

std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to)
{
    return (static_cast<std::uint64_t>(from) << 32) | to;
}

// Directed edge -> the triangle (index of its first corner / 3) that has it.
class EdgeMap {
public:
    explicit EdgeMap(const std::vector<std::uint32_t>& triangles)
    {
        m_map.reserve(triangles.size());
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            set(triangles, t / 3);
    }

    void set(const std::vector<std::uint32_t>& triangles, std::size_t t)
    {
        for (int e = 0; e < 3; ++e)
            m_map[edgeKey(triangles[3 * t + e], triangles[3 * t + (e + 1) % 3])] = static_cast<std::uint32_t>(t);
    }

    void erase(const std::vector<std::uint32_t>& triangles, std::size_t t)
    {
        for (int e = 0; e < 3; ++e)
            m_map.erase(edgeKey(triangles[3 * t + e], triangles[3 * t + (e + 1) % 3]));
    }

    // The triangle holding from -> to, or -1.
    long long find(std::uint32_t from, std::uint32_t to) const
    {
        const auto found = m_map.find(edgeKey(from, to));
        return found == m_map.end() ? -1 : static_cast<long long>(found->second);
    }

private:
    std::unordered_map<std::uint64_t, std::uint32_t> m_map;
};

// Corner of triangle t (0..2) that is `vertex`.
int cornerOf(const std::vector<std::uint32_t>& triangles, std::size_t t, std::uint32_t vertex)
{
    for (int k = 0; k < 3; ++k) {
        if (triangles[3 * t + k] == vertex)
            return k;
    }
    return -1;
}

}  // namespace

std::size_t repairDegenerateTriangles(const std::vector<Point2>& points, std::vector<std::uint32_t>& triangles)
{
    const std::vector<GridPoint> grid = toGrid(points);
    const auto degenerate = [&](std::size_t t) {
        return orient(grid[triangles[3 * t]], grid[triangles[3 * t + 1]], grid[triangles[3 * t + 2]]) == 0;
    };
    std::vector<std::size_t> pending;
    for (std::size_t t = 0; t < triangles.size() / 3; ++t) {
        if (degenerate(t))
            pending.push_back(t);
    }
    if (pending.empty())
        return 0;

    EdgeMap edges(triangles);
    std::vector<bool> dropped(triangles.size() / 3, false);
    // Each pass fixes the zero-area triangles whose neighbour has area; chains of them along one
    // line clear from their ends inwards.
    bool progress = true;
    while (progress && !pending.empty()) {
        progress = false;
        std::vector<std::size_t> stuck;
        for (std::size_t t : pending) {
            // Rotate so the corner between the other two sits in the middle: x, m, y.
            std::uint32_t v[3] = {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]};
            int middle = -1;
            for (int k = 0; k < 3; ++k) {
                const GridPoint& a = grid[v[(k + 2) % 3]];
                const GridPoint& m = grid[v[k]];
                const GridPoint& b = grid[v[(k + 1) % 3]];
                if ((a.x - m.x) * (b.x - m.x) + (a.y - m.y) * (b.y - m.y) <= 0) {
                    middle = k;
                    break;
                }
            }
            const std::uint32_t x = v[(middle + 2) % 3], m = v[middle], y = v[(middle + 1) % 3];
            const long long neighbour = edges.find(x, y);
            if (neighbour < 0 || degenerate(static_cast<std::size_t>(neighbour))) {
                stuck.push_back(t);
                continue;
            }
            const auto n = static_cast<std::size_t>(neighbour);
            const int cx = cornerOf(triangles, n, x);
            const std::uint32_t d = triangles[3 * n + (cx + 2) % 3];  // neighbour runs x, y, d
            edges.erase(triangles, t);
            edges.erase(triangles, n);
            triangles[3 * t] = x, triangles[3 * t + 1] = m, triangles[3 * t + 2] = d;
            triangles[3 * n] = m, triangles[3 * n + 1] = y, triangles[3 * n + 2] = d;
            edges.set(triangles, t);
            edges.set(triangles, n);
            progress = true;
        }
        pending = std::move(stuck);
    }
    // What is left lies along the outer edge with nothing to split: dropping it loses no area.
    for (std::size_t t : pending)
        dropped[t] = true;
    if (!pending.empty()) {
        std::size_t write = 0;
        for (std::size_t t = 0; t < dropped.size(); ++t) {
            if (dropped[t])
                continue;
            for (int k = 0; k < 3; ++k)
                triangles[write++] = triangles[3 * t + k];
        }
        triangles.resize(write);
    }
    return pending.size();
}

void flipToDelaunay(const std::vector<Point2>& points, std::vector<std::uint32_t>& triangles)
{
    const std::vector<GridPoint> grid = toGrid(points);
    EdgeMap edges(triangles);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    stack.reserve(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = triangles[i + e], b = triangles[i + (e + 1) % 3];
            if (a < b)
                stack.push_back({a, b});
        }
    }
    // Lawson's flips; each strictly raises the smallest angle, so the loop ends. The cap on
    // flips guards against a triangulation that is not one (overlapping input).
    std::size_t budget = 64 * triangles.size() + 64;
    while (!stack.empty() && budget-- > 0) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const long long t1 = edges.find(a, b);
        const long long t2 = edges.find(b, a);
        if (t1 < 0 || t2 < 0)
            continue;  // an outer edge
        const auto s = static_cast<std::size_t>(t1), u = static_cast<std::size_t>(t2);
        const std::uint32_t c = triangles[3 * s + (cornerOf(triangles, s, a) + 2) % 3];  // s runs a, b, c
        const std::uint32_t d = triangles[3 * u + (cornerOf(triangles, u, b) + 2) % 3];  // u runs b, a, d
        if (!inCircle(grid[a], grid[b], grid[c], grid[d]))
            continue;
        // The new edge c-d must cross a-b inside a convex quadrilateral.
        if (orient(grid[c], grid[d], grid[b]) <= 0 || orient(grid[d], grid[c], grid[a]) <= 0)
            continue;
        edges.erase(triangles, s);
        edges.erase(triangles, u);
        triangles[3 * s] = c, triangles[3 * s + 1] = a, triangles[3 * s + 2] = d;
        triangles[3 * u] = d, triangles[3 * u + 1] = b, triangles[3 * u + 2] = c;
        edges.set(triangles, s);
        edges.set(triangles, u);
        for (const auto& [p, q] : {std::pair{a, d}, std::pair{d, b}, std::pair{b, c}, std::pair{c, a}})
            stack.push_back({std::min(p, q), std::max(p, q)});
    }
}

}  // namespace morvex
