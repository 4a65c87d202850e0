#include "export/ExportOptions.h"

#include "export/ExportError.h"

#include <cmath>
#include <string>

namespace morvex {

double millimetresPerEm(double capHeightMm, double capHeightEm)
{
    if (!std::isfinite(capHeightMm) || capHeightMm <= 0.0)
        throw ExportError("capital height must be a positive number of millimetres, got " + std::to_string(capHeightMm));
    if (!std::isfinite(capHeightEm) || capHeightEm <= 0.0)
        throw ExportError("the font's capital height must be positive, got " + std::to_string(capHeightEm) + " em");
    return capHeightMm / capHeightEm;
}

}  // namespace morvex
