#pragma once

// A laid-out text to placed glyph meshes: its glyphs and bars become items on the page, items
// that touch are grouped (Grouping) and each group is merged into one solid as far as a merge
// may grow (MergeSize); meshes come from the shared GlyphMeshCache.

#include "geometry/BuildCancel.h"
#include "geometry/TextGeometry.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextLayouter.h"
#include "geometry/layout/TextShape.h"
#include "geometry/outline/ContourSet.h"

#include <QStringView>
#include <vector>

#include <atomic>

namespace morvex {

// A glyph or bar of a line sits at the line's origin (its x and baseline, on the grid) plus its
// own offset on the grid, so a line moved whole moves each placement by the same exact amount.
Point2 lineOrigin(const LaidLine& line);

// Throws BuildCancelledError as soon as it sees `cancel` set (checked per line and per group
// of glyphs); a glyph whose solid cannot be made is handled as `failures` says.
TextGeometry assembleTextGeometry(const TextShape& shape, const TextLayout& layout, const BuildCancel& cancel,
                                  GlyphFailures failures);

// One line placed on its own, at its origin: what assembleTextGeometry makes of this line when
// nothing of another line touches it.
struct PlacedLine {
    std::vector<GlyphPlacement> placements;  // offsets from the line's origin
    std::vector<int> skippedCharacters;
    double width = 0.0;                      // the laid-out line's
    // Lowest and highest point of its glyphs' and bars' outlines, em from the origin;
    // bottom > top for a line without any.
    double bottom = 0.0;
    double top = 0.0;
};

// Characters are counted as in `line`, from the start of `paragraph`, which holds them.
PlacedLine assembleLine(const TextShape& shape, QStringView paragraph, const LaidLine& line,
                        const LineDecoration& decoration, const BuildCancel& cancel, GlyphFailures failures);

}  // namespace morvex
