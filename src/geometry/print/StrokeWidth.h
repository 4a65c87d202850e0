#pragma once

// How thin the letters' strokes are, and letters thickened until a nozzle can draw them.
//
// A stroke's width here is where the letters break: insetting a shape by r splits a piece in
// two, or makes it vanish, exactly where a stroke is narrower than 2r (the bar of an H, a
// hairline of a thin face, the dot of an i). The thinnest stroke is twice the largest inset
// that leaves every piece whole. Pointed ends (a serif's tip) shrink under an inset without
// breaking anything, so they do not count as strokes.

#include "geometry/outline/ContourSet.h"

namespace morvex {

// Outlines with more points than this are not measured (each measurement insets the whole
// outline a dozen times); thickening still measures them.
inline constexpr std::size_t kMaxMeasuredOutlinePoints = 100000;

// The thinnest stroke of `letters` (a merged outline, em), to within `precision` em (found by
// bisection of Clipper insets). 0 for an empty outline.
double thinnestStroke(const ContourSet& letters, double precision);

// Whether every stroke of `letters` is at least `width` wide: one inset by half of it leaves
// every piece whole. One step of thinnestStroke's bisection, for a caller that only needs to know
// whether an outline can be thinner than one already measured.
bool strokesAtLeast(const ContourSet& letters, double width);

struct ThickenedLetters {
    ContourSet outline;
    double before = 0.0;   // thinnest stroke as given, em
    double after = 0.0;    // and after thickening
    double grownBy = 0.0;  // outward offset applied on every side, em; 0 when none was needed
};

// `letters` grown outward on every side by half of what the thinnest stroke lacks of
// `minWidth` (and half the precision, so rounding never leaves it short): a stroke that was just
// too thin ends at minWidth and thicker ones grow as much, so `after` is the thinnest stroke
// plus twice the offset, and a larger minWidth never grows the letters less. The offset is
// uniform: counters and gaps narrow by the same amount, which keeps the letters' look.
ThickenedLetters thickenStrokes(const ContourSet& letters, double minWidth, double precision);

}  // namespace morvex
