#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

struct Point2 {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point2&, const Point2&) = default;
};

// Geometry is kept on a grid of 1/65536 em: coordinates below 256 em are then exact as floats,
// and moving a shape by a grid offset changes no triangle's orientation, not even a sliver's.
inline constexpr double kGridSteps = 65536.0;

double snapToGrid(double v);
inline Point2 snapToGrid(Point2 p)
{
    return {snapToGrid(p.x), snapToGrid(p.y)};
}

// Closed polygons stored flat: all points in one array, each contour ending where `ends` says.
// The last point of a contour connects back to its first; the first point is not repeated.
class ContourSet {
public:
    std::vector<Point2> points;
    std::vector<std::uint32_t> ends;  // one past the last point of each contour

    void clear();
    std::size_t contourCount() const { return ends.size(); }
    std::uint32_t contourBegin(std::size_t contour) const { return contour == 0 ? 0 : ends[contour - 1]; }
    std::uint32_t contourEnd(std::size_t contour) const { return ends[contour]; }

    // Ends the contour made of the points added since the previous one. Drops a repeated closing
    // point and consecutive duplicates; a contour left with fewer than three points is discarded.
    void closeContour();

    // Moves every point onto the grid, then drops points that fell onto their neighbour and
    // contours left with fewer than three points.
    void snapToGrid();

    // Appends every contour of `other`, moved by (dx, dy).
    void append(const ContourSet& other, double dx, double dy);

    // Appends an axis-aligned rectangle, counter-clockwise.
    void addRectangle(double left, double bottom, double right, double top);

    // Shoelace area of one contour: positive when it runs counter-clockwise (y up).
    double signedArea(std::size_t contour) const;

    void reverseContour(std::size_t contour);

private:
    // Copies points [readBegin, readEnd) to `write` onwards without consecutive duplicates or a
    // repeated closing point; returns the new end, or `write` itself if fewer than 3 points remain.
    std::size_t compactContour(std::size_t readBegin, std::size_t readEnd, std::size_t write, bool snap);
};

}  // namespace morvex
