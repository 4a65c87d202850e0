#include "geometry/print/StencilBridges.h"

#include "geometry/GeometryError.h"
#include "geometry/print/OutlineBoolean.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace morvex {
namespace {

struct Box {
    double left = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double top = std::numeric_limits<double>::lowest();
};

Box contourBox(const ContourSet& c, std::size_t contour)
{
    Box b;
    for (std::uint32_t i = c.contourBegin(contour); i < c.contourEnd(contour); ++i) {
        b.left = std::min(b.left, c.points[i].x);
        b.right = std::max(b.right, c.points[i].x);
        b.bottom = std::min(b.bottom, c.points[i].y);
        b.top = std::max(b.top, c.points[i].y);
    }
    return b;
}

Box outlineBox(const ContourSet& c)
{
    Box b;
    for (std::size_t k = 0; k < c.contourCount(); ++k) {
        const Box kb = contourBox(c, k);
        b = {std::min(b.left, kb.left), std::min(b.bottom, kb.bottom), std::max(b.right, kb.right),
             std::max(b.top, kb.top)};
    }
    return b;
}

bool overlaps(const Box& a, const Box& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The letters' contours with the box around each, so that a strip is cut against only the
// contours it can meet: a bridge then costs what the letters in its way cost, not what all
// of them do.
struct IndexedLetters {
    const ContourSet& outline;
    std::vector<Box> boxes;

    explicit IndexedLetters(const ContourSet& letters) : outline(letters)
    {
        boxes.reserve(letters.contourCount());
        for (std::size_t k = 0; k < letters.contourCount(); ++k)
            boxes.push_back(contourBox(letters, k));
    }

    // Every contour whose box meets `area`: within `area` they cover what all of them do (a
    // hole lies inside its exterior, so a hole that meets `area` comes with it).
    ContourSet near(const Box& area) const
    {
        ContourSet out;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            if (!overlaps(boxes[k], area))
                continue;
            for (std::uint32_t i = outline.contourBegin(k); i < outline.contourEnd(k); ++i)
                out.points.push_back(outline.points[i]);
            out.ends.push_back(static_cast<std::uint32_t>(out.points.size()));
        }
        return out;
    }
};

// The stretch of letter that a strip from (x, y) in one direction crosses first: the piece of
// (strip intersect letters) nearest the start. Empty when the strip meets no letter.
ContourSet firstCrossing(const IndexedLetters& letters, double x, double y, int direction, double width,
                         const Box& extent)
{
    const double h = 0.5 * width;
    Box area;
    switch (direction) {
    case 0: area = {x - h, y, x + h, extent.top}; break;     // up
    case 1: area = {x - h, extent.bottom, x + h, y}; break;  // down
    case 2: area = {x, y - h, extent.right, y + h}; break;   // right
    default: area = {extent.left, y - h, x, y + h}; break;   // left
    }
    ContourSet strip;
    if (!(area.left < area.right && area.bottom < area.top))
        return strip;
    strip.addRectangle(area.left, area.bottom, area.right, area.top);
    const ContourSet crossed = intersectOutlines(strip, letters.near(area));
    // Keep the piece whose nearest point lies closest to the start.
    std::size_t best = crossed.contourCount();
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k < crossed.contourCount(); ++k) {
        if (crossed.signedArea(k) <= 0.0)
            continue;
        const Box b = contourBox(crossed, k);
        const double d = direction == 0 ? b.bottom - y : direction == 1 ? y - b.top : direction == 2 ? b.left - x : x - b.right;
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    ContourSet piece;
    if (best == crossed.contourCount())
        return piece;
    for (std::uint32_t i = crossed.contourBegin(best); i < crossed.contourEnd(best); ++i)
        piece.points.push_back(crossed.points[i]);
    piece.closeContour();
    return piece;
}

}  // namespace

std::size_t pieceCount(const ContourSet& outline)
{
    std::size_t n = 0;
    for (std::size_t k = 0; k < outline.contourCount(); ++k)
        n += outline.signedArea(k) > 0.0 ? 1 : 0;
    return n;
}

ContourSet stencilOutline(const ContourSet& plate, const ContourSet& letters, double bridgeWidth)
{
    if (!(bridgeWidth > 0.0) || !std::isfinite(bridgeWidth))
        throw GeometryError("stencil: the bridge width must be positive, got " + std::to_string(bridgeWidth));
    const Box extent = outlineBox(plate);
    ContourSet cut = letters;
    ContourSet stencil = subtractOutline(plate, cut);
    // Each round bridges every loose piece at once, each from its middle across the nearest
    // stroke. A bridge that lands on another loose piece leaves the two joined but still loose,
    // for the next round; a round that joins nothing ends the work.
    for (std::size_t pieces = pieceCount(stencil); pieces > 1;) {
        // The plate's own rim is the largest piece; every other one needs a bridge.
        std::size_t largest = 0;
        double largestArea = -1.0;
        for (std::size_t k = 0; k < stencil.contourCount(); ++k) {
            const double a = stencil.signedArea(k);
            if (a > largestArea) {
                largestArea = a;
                largest = k;
            }
        }
        const IndexedLetters indexed(cut);
        ContourSet bridges;
        for (std::size_t island = 0; island < stencil.contourCount(); ++island) {
            if (island == largest || stencil.signedArea(island) <= 0.0)
                continue;
            const Box b = contourBox(stencil, island);
            const double x = snapToGrid(0.5 * (b.left + b.right)), y = snapToGrid(0.5 * (b.bottom + b.top));
            ContourSet bestBridge;
            double bestArea = std::numeric_limits<double>::max();
            for (int direction = 0; direction < 4; ++direction) {
                ContourSet bridge = firstCrossing(indexed, x, y, direction, bridgeWidth, extent);
                const double area = outlineArea(bridge);
                if (bridge.contourCount() > 0 && area < bestArea) {
                    bestArea = area;
                    bestBridge = std::move(bridge);
                }
            }
            bridges.append(bestBridge, 0.0, 0.0);
        }
        if (bridges.contourCount() == 0)
            break;
        // Grown a grid step each way so that each bridge overlaps what it joins.
        cut = subtractOutline(cut, growOutline(uniteOutlines(bridges), 2.0 / kGridSteps, 1.0 / 256.0));
        stencil = subtractOutline(plate, cut);
        const std::size_t left = pieceCount(stencil);
        if (left >= pieces)
            break;
        pieces = left;
    }
    if (pieceCount(stencil) > 1)
        throw GeometryError("stencil: " + std::to_string(pieceCount(stencil) - 1) +
                            " piece(s) of the plate could not be bridged (try a narrower --bridge)");
    return stencil;
}

}  // namespace morvex
