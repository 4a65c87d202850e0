/*
 * Turns a wanted capital height in millimetres and the font's capital height in em into the scale
 * that files use. Non-finite or non-positive input is refused with an ExportError.
 */
#include "export/ExportOptions.h"

#include "export/ExportError.h"

#include <QString>

#include <cmath>
#include <string>

namespace morvex {

double millimetresPerEm(double capHeightMm, double capHeightEm)
{
    if (!std::isfinite(capHeightMm) || capHeightMm <= 0.0)
        throw ExportError("capHeightMm: the capital height must be a finite number of millimetres above 0, got " +
                          QString::number(capHeightMm).toStdString());
    if (!std::isfinite(capHeightEm) || capHeightEm <= 0.0)
        throw ExportError("the font's capital height must be positive, got " + std::to_string(capHeightEm) + " em");
    // For example, 7 mm capitals on a face whose capitals are 0.7 em high give 10 mm per em.
    return capHeightMm / capHeightEm;
}

}  // namespace morvex
