#pragma once

#include "geometry/outline/ContourSet.h"

namespace morvex {

// A stencil: `plate` with `letters` cut through it, and bridges `bridgeWidth` em wide left
// standing across the letters wherever a piece of the plate (the inside of O, A, B, 8, ...)
// would otherwise fall out. For each such piece, the bridge goes straight up, down, left or
// right from its middle across the nearest stroke, whichever of the four leaves the least
// letter area covered; all loose pieces are bridged at once, round after round, until the plate
// is one piece. The cost follows the number of pieces and the letters in each bridge's way.
// The result is the stencil's merged outline. Throws GeometryError when a piece cannot be
// joined (a bridge wider than the letters allow) or for a non-positive width.
ContourSet stencilOutline(const ContourSet& plate, const ContourSet& letters, double bridgeWidth);

// Exterior contours (counter-clockwise) of a merged outline: its separate pieces.
std::size_t pieceCount(const ContourSet& outline);

}  // namespace morvex
