#pragma once

// The part of exportText that makes prints: a text with a plate, engraved or stencilled, with
// its top layers as a body of their own, or written as 3MF or one STL per body.

#include "export/TextExport.h"
#include "geometry/layout/FontResolver.h"

namespace morvex {

// Whether exportText takes the print path for these options.
bool isPrintExport(const TextExportOptions& options);

// Builds the bodies of the print and writes them, all files or none. `font` is the resolved
// primary face and `capEm` its capital height. Throws as exportText does.
TextExportResult exportPrint(const TextShape& shape, const TextExportOptions& options, const QString& path,
                             const ResolvedFont& font, double capEm, const PrebuiltText& prebuilt,
                             const ExportProgress& progress, const BuildCancel& cancel);

// The thinnest stroke of a built text in mm: the thinnest of its glyph solids' front-cap outlines
// (widened by the bevel that inset them), each distinct solid measured once, so that the cost
// follows the glyphs the text uses and not its length; negative when a solid's outline is too
// large to measure.
double measuredStrokeMm(const TextGeometry& geometry, double bevelSizeEm, double millimetresPerEm);

// The capital height (mm) at which the whole print, plate, margins and hole included, is as
// large as fits `widthMm` by `heightMm`: the footprint's outline at each scale, without building
// a solid. Throws ExportError when even the smallest letters do not fit (the plate's margins and
// hole do not shrink), or for an arc or thickened strokes, whose shape changes with the size.
double fittedCapHeightMm(const TextShape& shape, const TextExportOptions& options, double widthMm, double heightMm);

// Capitals no smaller than this are tried when fitting a box.
inline constexpr double kMinFitCapHeightMm = 0.5;

}  // namespace morvex
