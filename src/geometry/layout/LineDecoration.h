#pragma once

// Where a face draws its underline and strike-out bars.

#include <QRawFont>

namespace morvex {

// Under- and strike-through bars of the primary face, in em relative to the baseline, y up.
struct LineDecoration {
    double underlineCentre = 0.0;
    double underlineThickness = 0.0;
    double strikeCentre = 0.0;
    double strikeThickness = 0.0;
};

// The bars of `font`, whose pixels are scaled to em by `emScale`. A face that gives no line
// thickness gets an underline 0.05 em thick; the strike-out bar comes from the face's OS/2
// table, and where that gives none it sits at half the x-height, as thick as the underline.
LineDecoration decorationOf(const QRawFont& font, double emScale);

}  // namespace morvex
