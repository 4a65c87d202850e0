#include "geometry/outline/StrictContours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace morvex {
namespace {

// Grid units as integers: every product below is exact.
struct GridPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

GridPoint toGrid(const Point2& p)
{
    return {std::llround(p.x * kGridSteps), std::llround(p.y * kGridSteps)};
}

Point2 fromGrid(const GridPoint& p)
{
    return {static_cast<double>(p.x) / kGridSteps, static_cast<double>(p.y) / kGridSteps};
}

std::int64_t cross(const GridPoint& o, const GridPoint& a, const GridPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Closed segment a-b contains p.
bool onSegment(const GridPoint& p, const GridPoint& a, const GridPoint& b)
{
    return cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Removes straight and back-tracking points of every contour; the removal of one point can make
// its neighbour straight, hence the stack.
void dropStraightPoints(std::vector<GridPoint>& pts, std::vector<std::uint32_t>& ends)
{
    std::vector<GridPoint> out;
    std::vector<std::uint32_t> outEnds;
    std::vector<GridPoint> stack;
    out.reserve(pts.size());
    std::uint32_t begin = 0;
    for (std::uint32_t end : ends) {
        stack.clear();
        for (std::uint32_t i = begin; i < end; ++i) {
            const GridPoint& p = pts[i];
            if (!stack.empty() && stack.back() == p)
                continue;
            while (stack.size() >= 2 && cross(stack[stack.size() - 2], stack.back(), p) == 0)
                stack.pop_back();
            stack.push_back(p);
        }
        // The seam: the last points against the first ones, until both ends turn.
        bool changed = true;
        while (changed && stack.size() >= 3) {
            changed = false;
            const std::size_t n = stack.size();
            if (stack[n - 1] == stack[0] || cross(stack[n - 2], stack[n - 1], stack[0]) == 0) {
                stack.pop_back();
                changed = true;
            } else if (cross(stack[n - 1], stack[0], stack[1]) == 0) {
                stack.erase(stack.begin());
                changed = true;
            }
        }
        begin = end;
        if (stack.size() < 3)
            continue;
        out.insert(out.end(), stack.begin(), stack.end());
        outEnds.push_back(static_cast<std::uint32_t>(out.size()));
    }
    pts = std::move(out);
    ends = std::move(outEnds);
}

// Uniform grid of edge buckets over the contours' bounds.
class EdgeBuckets {
public:
    EdgeBuckets(const std::vector<GridPoint>& pts, const std::vector<std::uint32_t>& ends) : m_pts(pts)
    {
        m_lo = m_hi = pts.front();
        for (const GridPoint& p : pts) {
            m_lo = {std::min(m_lo.x, p.x), std::min(m_lo.y, p.y)};
            m_hi = {std::max(m_hi.x, p.x), std::max(m_hi.y, p.y)};
        }
        const double cells = std::max(1.0, std::sqrt(static_cast<double>(pts.size())));
        const double span = static_cast<double>(std::max(m_hi.x - m_lo.x, m_hi.y - m_lo.y)) + 1.0;
        m_cellSize = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(span / cells)));
        m_columns = static_cast<std::size_t>((m_hi.x - m_lo.x) / m_cellSize + 1);
        m_rows = static_cast<std::size_t>((m_hi.y - m_lo.y) / m_cellSize + 1);
        m_cells.assign(m_columns * m_rows, {});
        std::uint32_t begin = 0;
        for (std::uint32_t end : ends) {
            for (std::uint32_t i = begin; i < end; ++i) {
                const GridPoint& a = pts[i];
                const GridPoint& b = pts[i + 1 == end ? begin : i + 1];
                for (std::size_t cx = column(std::min(a.x, b.x)); cx <= column(std::max(a.x, b.x)); ++cx) {
                    for (std::size_t cy = row(std::min(a.y, b.y)); cy <= row(std::max(a.y, b.y)); ++cy)
                        m_cells[cy * m_columns + cx].push_back(i);
                }
            }
            begin = end;
        }
        m_next.resize(pts.size());
        m_previous.resize(pts.size());
        begin = 0;
        for (std::uint32_t end : ends) {
            for (std::uint32_t i = begin; i < end; ++i) {
                m_next[i] = i + 1 == end ? begin : i + 1;
                m_previous[i] = i == begin ? end - 1 : i - 1;
            }
            begin = end;
        }
    }

    std::uint32_t next(std::uint32_t i) const { return m_next[i]; }
    std::uint32_t previous(std::uint32_t i) const { return m_previous[i]; }

    // Whether point i lies on an edge that does not end at i itself.
    bool touchesOtherEdge(std::uint32_t i) const
    {
        const GridPoint& p = m_pts[i];
        for (std::uint32_t e : m_cells[row(p.y) * m_columns + column(p.x)]) {
            if (e == i || m_next[e] == i)
                continue;
            if (onSegment(p, m_pts[e], m_pts[m_next[e]]))
                return true;
        }
        return false;
    }

private:
    std::size_t column(std::int64_t x) const { return static_cast<std::size_t>((x - m_lo.x) / m_cellSize); }
    std::size_t row(std::int64_t y) const { return static_cast<std::size_t>((y - m_lo.y) / m_cellSize); }

    const std::vector<GridPoint>& m_pts;
    GridPoint m_lo;
    GridPoint m_hi;
    std::int64_t m_cellSize = 1;
    std::size_t m_columns = 1;
    std::size_t m_rows = 1;
    std::vector<std::vector<std::uint32_t>> m_cells;
    std::vector<std::uint32_t> m_next;
    std::vector<std::uint32_t> m_previous;
};

// The smallest grid move from p that points strictly into the filled wedge between the edge to
// `next` and the edge back to `previous` (filled area to the left of the contour), nearest the
// wedge's bisector. Zero when even a few steps find none, e.g. at a needle-thin spike.
GridPoint inwardStep(const GridPoint& previous, const GridPoint& p, const GridPoint& next)
{
    const double ux = static_cast<double>(next.x - p.x), uy = static_cast<double>(next.y - p.y);
    const double vx = static_cast<double>(previous.x - p.x), vy = static_cast<double>(previous.y - p.y);
    const double angleU = std::atan2(uy, ux);
    double sweep = std::atan2(vy, vx) - angleU;  // counter-clockwise from u to v
    while (sweep <= 0.0)
        sweep += 2.0 * 3.14159265358979323846;
    const double bisector = angleU + 0.5 * sweep;
    const GridPoint u{next.x - p.x, next.y - p.y};
    const GridPoint v{previous.x - p.x, previous.y - p.y};
    const GridPoint origin{0, 0};
    const bool convex = cross(origin, u, v) > 0;

    for (std::int64_t radius = 1; radius <= 4; ++radius) {
        GridPoint best;
        double bestError = std::numeric_limits<double>::max();
        for (std::int64_t dx = -radius; dx <= radius; ++dx) {
            for (std::int64_t dy = -radius; dy <= radius; ++dy) {
                if (std::max(std::abs(dx), std::abs(dy)) != radius)
                    continue;
                const GridPoint w{dx, dy};
                const bool leftOfU = cross(origin, u, w) > 0;
                const bool rightOfV = cross(origin, w, v) > 0;
                if (convex ? !(leftOfU && rightOfV) : !(leftOfU || rightOfV))
                    continue;
                double error = std::abs(std::remainder(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) - bisector,
                                                       2.0 * 3.14159265358979323846));
                if (error < bestError) {
                    bestError = error;
                    best = w;
                }
            }
        }
        if (bestError < std::numeric_limits<double>::max())
            return best;
    }
    return {};
}

std::int64_t gcd(std::int64_t a, std::int64_t b)
{
    a = std::abs(a);
    b = std::abs(b);
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

// The grid point nearest p on the edge from p towards `to`, if it is within a few grid steps and
// short of `to`; for an edge in a general direction the grid has no point on it nearby.
bool stepAlongEdge(const GridPoint& p, const GridPoint& to, GridPoint& step)
{
    const std::int64_t dx = to.x - p.x, dy = to.y - p.y;
    const std::int64_t divisor = gcd(dx, dy);
    if (divisor < 2)
        return false;
    step = {dx / divisor, dy / divisor};
    return std::max(std::abs(step.x), std::abs(step.y)) <= 8;
}

// Frees every point that lies on another part of the boundary. A convex corner is cut by a tiny
// chamfer, the point replaced by two grid points on its own edges, which changes the area by
// less than a grid cell; anywhere else the point moves a few grid steps into its own filled
// area. Returns whether anything changed.
bool separateTouchingPoints(std::vector<GridPoint>& pts, std::vector<std::uint32_t>& ends)
{
    if (pts.empty())
        return false;
    struct Fix {
        GridPoint first;
        GridPoint second;
        bool split = false;
    };
    std::vector<std::pair<std::uint32_t, Fix>> fixes;
    {
        const EdgeBuckets buckets(pts, ends);
        for (std::uint32_t i = 0; i < pts.size(); ++i) {
            if (!buckets.touchesOtherEdge(i))
                continue;
            const GridPoint& previous = pts[buckets.previous(i)];
            const GridPoint& p = pts[i];
            const GridPoint& next = pts[buckets.next(i)];
            GridPoint back, ahead;
            if (cross(previous, p, next) > 0 && stepAlongEdge(p, previous, back) && stepAlongEdge(p, next, ahead)) {
                fixes.push_back({i, {{p.x + back.x, p.y + back.y}, {p.x + ahead.x, p.y + ahead.y}, true}});
                continue;
            }
            const GridPoint step = inwardStep(previous, p, next);
            if (step.x != 0 || step.y != 0)
                fixes.push_back({i, {{p.x + step.x, p.y + step.y}, {}, false}});
        }
    }
    if (fixes.empty())
        return false;

    // Applied together, so every point's wedge is judged on the unmoved contours.
    std::vector<GridPoint> out;
    std::vector<std::uint32_t> outEnds;
    out.reserve(pts.size() + fixes.size());
    std::size_t f = 0;
    std::uint32_t begin = 0;
    for (std::uint32_t end : ends) {
        for (std::uint32_t i = begin; i < end; ++i) {
            if (f < fixes.size() && fixes[f].first == i) {
                out.push_back(fixes[f].second.first);
                if (fixes[f].second.split)
                    out.push_back(fixes[f].second.second);
                ++f;
            } else {
                out.push_back(pts[i]);
            }
        }
        outEnds.push_back(static_cast<std::uint32_t>(out.size()));
        begin = end;
    }
    pts = std::move(out);
    ends = std::move(outEnds);
    return true;
}

}  // namespace

void makeStrict(ContourSet& contours)
{
    std::vector<GridPoint> pts;
    pts.reserve(contours.points.size());
    for (const Point2& p : contours.points)
        pts.push_back(toGrid(p));
    std::vector<std::uint32_t> ends = contours.ends;

    dropStraightPoints(pts, ends);
    // A second round catches the rare point that a first move placed on a neighbour's edge.
    for (int round = 0; round < 3 && separateTouchingPoints(pts, ends); ++round)
        dropStraightPoints(pts, ends);

    contours.points.resize(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        contours.points[i] = fromGrid(pts[i]);
    contours.ends = std::move(ends);
}

}  // namespace morvex
