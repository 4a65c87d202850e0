#pragma once

// A laid-out text to placed glyph meshes: its glyphs and bars become items on the page, items
// that touch are grouped (Grouping) and each group is merged into one solid as far as a merge
// may grow (MergeSize); meshes come from the shared GlyphMeshCache.

#include "geometry/BuildCancel.h"
#include "geometry/TextGeometry.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextLayouter.h"
#include "geometry/layout/TextShape.h"

#include <atomic>

namespace morvex {

// Throws BuildCancelledError as soon as it sees `cancel` set (checked per line and per group
// of glyphs); a glyph whose solid cannot be made is handled as `failures` says.
TextGeometry assembleTextGeometry(const TextShape& shape, const TextLayout& layout, const BuildCancel& cancel,
                                  GlyphFailures failures);

}  // namespace morvex
