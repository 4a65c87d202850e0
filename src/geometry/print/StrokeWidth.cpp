#include "geometry/print/StrokeWidth.h"

#include "geometry/outline/OutlineOffset.h"
#include "geometry/print/OutlineBoolean.h"
#include "geometry/print/StencilBridges.h"

#include <algorithm>
#include <limits>

namespace morvex {
namespace {

constexpr double kArcTolerance = 1.0 / 1024.0;

bool staysWhole(const ContourSet& letters, std::size_t pieces, double inset)
{
    const ContourSet shrunk = insetOutline(letters, inset, kArcTolerance);
    return pieceCount(shrunk) == pieces;
}

}  // namespace

double thinnestStroke(const ContourSet& letters, double precision)
{
    const std::size_t pieces = pieceCount(letters);
    if (pieces == 0)
        return 0.0;
    double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
    double bottom = left, top = right;
    for (const Point2& p : letters.points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    // Every piece vanishes under an inset of half the shorter side of the bounds, at the latest.
    double whole = 0.0;
    double broken = 0.5 * std::min(right - left, top - bottom) + precision;
    precision = std::max(precision, 2.0 / kGridSteps);
    while (broken - whole > 0.5 * precision) {
        const double middle = 0.5 * (whole + broken);
        if (staysWhole(letters, pieces, middle))
            whole = middle;
        else
            broken = middle;
    }
    return 2.0 * whole;
}

bool strokesAtLeast(const ContourSet& letters, double width)
{
    return staysWhole(letters, pieceCount(letters), 0.5 * width);
}

ThickenedLetters thickenStrokes(const ContourSet& letters, double minWidth, double precision)
{
    ThickenedLetters result;
    result.outline = letters;
    result.before = result.after = thinnestStroke(letters, precision);
    if (!(result.before + 0.5 * precision < minWidth))
        return result;
    // One uniform offset widens every stroke by twice itself. The grown outline is not measured
    // again: where growing joins pieces (an i's dot and its stem, letters that touch), an inset
    // reopens the joint or trades one piece for another, and the count of pieces that measuring
    // relies on no longer tells strokes apart.
    const double grow = 0.5 * (minWidth - result.before) + 0.5 * precision;
    result.outline = growOutline(letters, grow, kArcTolerance);
    result.grownBy = grow;
    result.after = result.before + 2.0 * grow;
    return result;
}

}  // namespace morvex
