#pragma once

#include "export/ExportFormat.h"
#include "geometry/layout/TextShape.h"

#include <QColor>

namespace morvex {

// How a text mesh (em units) becomes a file.
struct ExportOptions {
    ExportFormat format = ExportFormat::Stl;
    // Millimetres per em; see millimetresPerEm() to get it from a capital-letter height.
    double millimetresPerEm = 10.0;
    QColor faceColor{0xe0, 0xe0, 0xe0};  // front and back caps
    QColor sideColor{0x80, 0x80, 0x80};  // walls and bevels
    // Where x = 0 lies: the left edge, the middle or the right edge of the text's bounds.
    TextAlignment origin = TextAlignment::Left;
    // A print made round the z axis keeps x and y as built, so that the axis stays at the
    // origin; only its bottom moves to z = 0. `origin` is then not used.
    bool keepAxis = false;
    // When false, a file already at the path (or its companion) is an error.
    bool overwrite = true;
};

// Scale that gives capital letters `capHeightMm` millimetres when they are `capHeightEm` em high.
// Throws ExportError unless both are finite and positive.
double millimetresPerEm(double capHeightMm, double capHeightEm);

}  // namespace morvex
