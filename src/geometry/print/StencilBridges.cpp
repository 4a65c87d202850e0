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

// The stretch of letter that a strip from (x, y) in one direction crosses first: the piece of
// (strip intersect letters) nearest the start. Empty when the strip meets no letter.
ContourSet firstCrossing(const ContourSet& letters, double x, double y, int direction, double width, const Box& extent)
{
    const double h = 0.5 * width;
    ContourSet strip;
    switch (direction) {
    case 0: strip.addRectangle(x - h, y, x + h, extent.top); break;     // up
    case 1: strip.addRectangle(x - h, extent.bottom, x + h, y); break;  // down
    case 2: strip.addRectangle(x, y - h, extent.right, y + h); break;   // right
    default: strip.addRectangle(extent.left, y - h, x, y + h); break;   // left
    }
    const ContourSet crossed = intersectOutlines(strip, letters);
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
    // Each round joins at least one piece to another; more rounds than pieces means no progress.
    const std::size_t rounds = 2 * pieceCount(stencil) + 2;
    for (std::size_t round = 0; round < rounds && pieceCount(stencil) > 1; ++round) {
        // The plate's own rim is the largest piece; bridge the first other one.
        std::size_t largest = 0;
        double largestArea = -1.0;
        for (std::size_t k = 0; k < stencil.contourCount(); ++k) {
            const double a = stencil.signedArea(k);
            if (a > largestArea) {
                largestArea = a;
                largest = k;
            }
        }
        std::size_t island = stencil.contourCount();
        for (std::size_t k = 0; k < stencil.contourCount() && island == stencil.contourCount(); ++k) {
            if (k != largest && stencil.signedArea(k) > 0.0)
                island = k;
        }
        const Box b = contourBox(stencil, island);
        const double x = snapToGrid(0.5 * (b.left + b.right)), y = snapToGrid(0.5 * (b.bottom + b.top));
        ContourSet bestBridge;
        double bestArea = std::numeric_limits<double>::max();
        for (int direction = 0; direction < 4; ++direction) {
            const ContourSet bridge = firstCrossing(cut, x, y, direction, bridgeWidth, extent);
            const double area = outlineArea(bridge);
            if (bridge.contourCount() > 0 && area < bestArea) {
                bestArea = area;
                bestBridge = bridge;
            }
        }
        if (bestBridge.contourCount() == 0)
            break;
        // Grow the bridge a grid step each way so that it overlaps what it joins.
        cut = subtractOutline(cut, growOutline(bestBridge, 2.0 / kGridSteps, 1.0 / 256.0));
        stencil = subtractOutline(plate, cut);
    }
    if (pieceCount(stencil) > 1)
        throw GeometryError("stencil: " + std::to_string(pieceCount(stencil) - 1) +
                            " piece(s) of the plate could not be bridged (try a narrower --bridge)");
    return stencil;
}

}  // namespace morvex
