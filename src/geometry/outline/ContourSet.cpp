/*
 * Keeps the flat contour list tidy. closeContour and snapToGrid both go through compactContour,
 * which rewrites one contour in place: it drops consecutive duplicates and a repeated closing
 * point, and gives back nothing when fewer than three points survive. Writing never gets ahead of
 * reading, so compaction works inside the same array. `ends` is rewritten alongside, so emptied
 * contours vanish from it. The other methods find contours through `ends` alone.
 */
#include "geometry/outline/ContourSet.h"

#include <algorithm>
#include <cmath>

namespace morvex {

double snapToGrid(double v)
{
    // Example: 0.3 em times 65536 is 19660.8, which rounds to 19661, so the result is 19661/65536
    // em.
    return std::nearbyint(v * kGridSteps) / kGridSteps;
}

void ContourSet::snapToGrid()
{
    std::uint32_t read = 0;
    std::size_t write = 0;
    std::size_t kept = 0;
    for (std::size_t c = 0; c < ends.size(); ++c) {
        const std::uint32_t end = ends[c];
        write = compactContour(read, end, write, true);
        read = end;
        // A contour is kept only if compaction wrote past the previous kept end. A dropped contour
        // returns that end, so its slot is reused. Since kept never exceeds c, ends[kept] only
        // overwrites entries already read.
        if (write > (kept == 0 ? 0 : ends[kept - 1]))
            ends[kept++] = static_cast<std::uint32_t>(write);
    }
    ends.resize(kept);
    points.resize(write);
}

void ContourSet::clear()
{
    points.clear();
    ends.clear();
}

void ContourSet::closeContour()
{
    const std::size_t begin = ends.empty() ? 0 : ends.back();
    const std::size_t end = compactContour(begin, points.size(), begin, false);
    points.resize(end);
    // A contour with fewer than three points gets no `ends` entry, and its points are cut off, so
    // the next contour starts at the same place.
    if (end > begin)
        ends.push_back(static_cast<std::uint32_t>(end));
}

std::size_t ContourSet::compactContour(std::size_t readBegin, std::size_t readEnd, std::size_t write, bool snap)
{
    const std::size_t begin = write;
    for (std::size_t read = readBegin; read < readEnd; ++read) {
        const Point2 p = snap ? morvex::snapToGrid(points[read]) : points[read];
        // Compares with the last written point, not the last read one, so a run of equal points
        // collapses to one.
        if (write > begin && p == points[write - 1])
            continue;
        points[write++] = p;
    }
    // Example: a square given as A B C D A keeps only A B C D.
    while (write - begin > 1 && points[write - 1] == points[begin])
        --write;
    // Fewer than three distinct points enclose no area, so returning `begin` drops the contour.
    return write - begin < 3 ? begin : write;
}

void ContourSet::append(const ContourSet& other, double dx, double dy)
{
    // The ends of `other` count from its own first point, so each is shifted by the number of
    // points already here.
    const auto offset = static_cast<std::uint32_t>(points.size());
    for (const Point2& p : other.points)
        points.push_back({p.x + dx, p.y + dy});
    for (std::uint32_t end : other.ends)
        ends.push_back(end + offset);
}

void ContourSet::addRectangle(double left, double bottom, double right, double top)
{
    // The negated comparisons also reject NaN bounds, as well as zero or negative sizes.
    if (!(right > left) || !(top > bottom))
        return;
    points.push_back({left, bottom});
    points.push_back({right, bottom});
    points.push_back({right, top});
    points.push_back({left, top});
    ends.push_back(static_cast<std::uint32_t>(points.size()));
}

double ContourSet::signedArea(std::size_t contour) const
{
    const std::uint32_t begin = contourBegin(contour);
    const std::uint32_t end = contourEnd(contour);
    double twiceArea = 0.0;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Point2& a = points[i];
        // Wraps the last edge back to the first point. Example: the unit square (0,0) (1,0) (1,1)
        // (0,1) sums 0+1+1+0 = 2, giving area 1.
        const Point2& b = points[i + 1 == end ? begin : i + 1];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    return 0.5 * twiceArea;
}

void ContourSet::reverseContour(std::size_t contour)
{
    // Reversing the order flips the sign of signedArea, turning an exterior into a hole or back.
    std::reverse(points.begin() + contourBegin(contour), points.begin() + contourEnd(contour));
}

}  // namespace morvex
