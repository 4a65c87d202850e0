#pragma once

// One piece of a line shaped by Qt's text layout, and which characters each of its glyphs draws.

#include "geometry/layout/LayoutContext.h"
#include "geometry/layout/TextLayouter.h"

#include <QStringView>

#include <cstddef>
#include <vector>

namespace morvex {

// A laid-out piece of one line: glyphs with characters counted from the piece's start and x
// from its left end.
struct ShapedPiece {
    std::vector<GlyphRun> runs;
    double width = 0.0;    // of the text, without trailing spaces
    double advance = 0.0;  // to where the next piece starts
    std::size_t glyphCount = 0;
};

// Lays `original` out as one unwrapped line (its characters sanitized first) and reports each
// character drawn as a box. With an explicit face, the letter spacing is added here.
ShapedPiece shapePiece(QStringView original, const LayoutContext& ctx, Direction direction);

}  // namespace morvex
