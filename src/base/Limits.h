#pragma once

// The limits of what a text may ask for, decided here once for every front end: the view's
// properties, the geometry builder, morvex-text3d and the public libraries.

namespace morvex {

// UTF-16 units of text the geometry builder lays out; a longer text is refused.
inline constexpr int kMaxTextLength = 2 * 1024 * 1024;
// Characters (UTF-16 units) one exported file may hold: beyond it a mesh file is too large
// for the tools that read it.
inline constexpr int kMaxExportTextLength = 10000;
// Largest extrusion depth and bevel size or depth, in em.
inline constexpr double kMaxExtrusionEm = 10.0;
inline constexpr double kMaxBevelEm = 1.0;
// Steps of a bevel: 1 is a chamfer, more round it.
inline constexpr int kMaxBevelSegments = 16;
// Samples per pixel the view may draw with (0: no antialiasing), and the view's default.
inline constexpr int kAntialiasingChoices[] = {0, 2, 4, 8};
inline constexpr int kDefaultAntialiasing = 4;
// Largest exported object along any side, in millimetres.
inline constexpr double kMaxObjectSizeMm = 10000.0;

} // namespace morvex
