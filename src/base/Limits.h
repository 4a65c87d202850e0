#pragma once

// The limits of what a text may ask for, decided here once for every front end: the view's
// properties, the geometry builder, morvex-text3d and the public libraries.

namespace morvex {

// UTF-16 units of text the geometry builder lays out; a longer text is refused.
inline constexpr int kMaxTextLength = 2 * 1024 * 1024;
// Characters (code points) one exported file may hold: beyond it a mesh file is too large
// for the tools that read it.
inline constexpr int kMaxExportTextLength = 10000;
// Triangles one exported file may hold (a 400 MB binary STL); an export is refused from its
// estimate before anything is built when it would be over.
inline constexpr long long kMaxExportTriangles = 8'000'000;
// Extrusion depth, smallest and largest, and the largest bevel size or depth, in em.
inline constexpr double kMinExtrusionEm = 0.01;
inline constexpr double kMaxExtrusionEm = 10.0;
inline constexpr double kMaxBevelEm = 1.0;
// Steps of a bevel: 1 is a chamfer, more round it.
inline constexpr int kMaxBevelSegments = 16;
// Samples per pixel the view may draw with (0: no antialiasing), and the view's default.
inline constexpr int kAntialiasingChoices[] = {0, 2, 4, 8};
inline constexpr int kDefaultAntialiasing = 4;
// Points of a text's outline that --min-stroke thickens: its insets cost about the square of it
// (a name plate has a few thousand).
inline constexpr int kMaxThickenedOutlinePoints = 20000;
// Largest exported object along any side, in millimetres.
inline constexpr double kMaxObjectSizeMm = 10000.0;
// Prints: the thinnest plate, emboss or engraving and the narrowest plate margin (mm), the range
// of a layer height (mm) and how many top layers may take a second colour.
inline constexpr double kMinPrintLengthMm = 0.01;
inline constexpr double kMinPlateMarginMm = 0.1;
inline constexpr double kMinLayerHeightMm = 0.01;
inline constexpr double kMaxLayerHeightMm = 10.0;
inline constexpr int kMaxColorLayers = 1000;
// Under this a stroke is thinner than a common nozzle draws (mm); --min-stroke asks at most this.
inline constexpr double kThinStrokeWarningMm = 0.4;
inline constexpr double kMaxStrokeMm = 100.0;
// A colour font's palettes are numbered 0 .. this.
inline constexpr int kMaxPaletteIndex = 65535;
// A batch: at most this many lines (texts) per file, and threads.
inline constexpr int kMaxBatchLines = 10000;
inline constexpr int kMaxBatchJobs = 256;

} // namespace morvex
