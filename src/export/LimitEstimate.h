#pragma once

// What an export will cost, told from the laid-out text before any solid is built, so that a
// request over the limits is refused at once rather than after seconds and gigabytes: the
// block's size from the lines' advances, and its triangles from each glyph's outline flattened
// at the quality asked (caps and walls); with a bevel, the few most used glyphs are built (and
// so cached for the export) and the rest scaled by what their bevels cost.

#include "geometry/layout/TextLayouter.h"
#include "geometry/layout/TextShape.h"

#include <QStringList>

#include <cstddef>

namespace morvex {

struct ExportEstimate {
    double widthEm = 0.0;          // the widest line's advance
    double heightEm = 0.0;         // from the first line's ascent to the last line's descent
    std::size_t triangles = 0;     // of all placed glyphs, before merging (which only removes)
    std::size_t bytes = 0;         // peak memory of building, checking and encoding them
};

// Bytes an export holds per triangle at its peak: the solids' vertices and indices, the
// flattened mesh, the copy in file units, the weld and edge tables and the encoded file.
inline constexpr std::size_t kExportBytesPerTriangle = 260;

ExportEstimate estimateExport(const TextShape& shape, const TextLayout& layout, const QRawFont& primary);

// Throws ExportError when the estimate is over a limit (kMaxObjectSizeMm along a side,
// kMaxExportTriangles), naming the limit and how to get under it.
void checkEstimate(const ExportEstimate& estimate, const TextShape& shape, double millimetresPerEm);

// "Lato Black", "Noto Sans Adlam": the faces the layout draws with, the primary face first
// (when it draws anything).
QStringList facesUsed(const TextLayout& layout, const QRawFont& primary);

}  // namespace morvex
