#pragma once

// A laid-out text to placed glyph meshes: its glyphs and bars become items on the page, items
// that touch are grouped (Grouping) and each group is merged into one solid as far as a merge
// may grow (MergeSize); meshes come from the shared GlyphMeshCache. A whole text at once, or a
// line at a time where lines do not touch.

#include "geometry/BuildCancel.h"
#include "geometry/TextGeometry.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextLayouter.h"
#include "geometry/layout/TextShape.h"

#include <QStringView>

#include <atomic>
#include <memory>
#include <vector>

namespace morvex {

// Throws BuildCancelledError as soon as it sees `cancel` set (checked per line and per group
// of glyphs); a glyph whose solid cannot be made is handled as `failures` says.
TextGeometry assembleTextGeometry(const TextShape& shape, const TextLayout& layout, const BuildCancel& cancel,
                                  GlyphFailures failures);

// One line placed on its own where it is: what assembleTextGeometry makes of this line when
// nothing of another line touches it. Valid only where the line was placed: a glyph's offset is
// the line's position plus the glyph's, put on the grid, which another position rounds
// differently.
struct PlacedLine {
    std::vector<GlyphPlacement> placements;
    std::vector<int> skippedCharacters;
    double x = 0.0;                          // where the line was placed
    double baseline = 0.0;
    double width = 0.0;                      // the laid-out line's
    // Lowest and highest point of its glyphs' and bars' outlines, em; bottom > top for a line
    // without any.
    double bottom = 0.0;
    double top = 0.0;
    // Of its placed meshes, as TextGeometry has them; min > max for none.
    QVector3D boundsMin{1.0f, 1.0f, 1.0f};
    QVector3D boundsMax{0.0f, 0.0f, 0.0f};
};

struct AssemblyMemo;

// Places the lines of one build one at a time, keeping what it learns of the build's glyphs
// (fills, meshes, which pairs touch) from line to line.
class LineAssembler {
public:
    LineAssembler(const TextShape& shape, const LineDecoration& decoration, const BuildCancel& cancel,
                  GlyphFailures failures);
    ~LineAssembler();
    LineAssembler(const LineAssembler&) = delete;
    LineAssembler& operator=(const LineAssembler&) = delete;

    // Characters are counted as in `line`, from the start of `paragraph`, which holds them.
    PlacedLine assemble(QStringView paragraph, const LaidLine& line);

private:
    const TextShape& m_shape;
    LineDecoration m_decoration;
    BuildCancel m_cancel;
    GlyphFailures m_failures;
    std::unique_ptr<AssemblyMemo> m_memo;
};

}  // namespace morvex
