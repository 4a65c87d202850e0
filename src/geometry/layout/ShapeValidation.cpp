/*
 * Checks each field of a TextShape against its allowed range before any layout work starts. It
 * throws a GeometryError prefixed with the caller's operation name for the first field out of
 * range, and returns normally when every field passes.
 */
#include "geometry/layout/ShapeValidation.h"

#include "geometry/GeometryError.h"

#include <cmath>
#include <string>

namespace morvex {

void validateShape(const TextShape& shape, const char* operation)
{
    // fail throws, so checking stops at the first bad field, with a message such as "layOutText:
    // quality must be in 1..10, got 0".
    const auto fail = [&](const std::string& what) { throw GeometryError(std::string(operation) + ": " + what); };
    if (shape.quality < 1 || shape.quality > 10)
        fail("quality must be in 1..10, got " + std::to_string(shape.quality));
    // isfinite rejects NaN and infinities, which the ordering comparisons alone would let through
    // because NaN < 0.0 is false.
    if (!std::isfinite(shape.extrusion) || shape.extrusion < 0.0)
        fail("extrusion must be finite and not negative, got " + std::to_string(shape.extrusion));
    if (!std::isfinite(shape.lineSpacing) || shape.lineSpacing < 0.0 || shape.lineSpacing > kMaxLineSpacing)
        fail("lineSpacing must be in 0.." + std::to_string(kMaxLineSpacing) + ", got " + std::to_string(shape.lineSpacing));
    // Only the magnitude is bounded, so letter spacing may be negative down to -kMaxLetterSpacing.
    if (!std::isfinite(shape.letterSpacing) || std::abs(shape.letterSpacing) > kMaxLetterSpacing)
        fail("letterSpacing must be within +-" + std::to_string(kMaxLetterSpacing) + " em, got " +
             std::to_string(shape.letterSpacing));
    if (!std::isfinite(shape.wrapWidth) || shape.wrapWidth < 0.0)
        fail("wrapWidth must be finite and not negative, got " + std::to_string(shape.wrapWidth));
    const ExtrusionProfile& p = shape.profile;
    if (!std::isfinite(p.bevelSize) || !std::isfinite(p.bevelDepth) || !std::isfinite(p.smoothAngleDegrees))
        fail("the bevel size, bevel depth and smooth angle must be finite");
    if (p.bevelSegments < 1 || p.bevelSegments > kMaxBevelSegments)
        fail("bevelSegments must be in 1.." + std::to_string(kMaxBevelSegments) + ", got " +
             std::to_string(p.bevelSegments));
    // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane uses two of
    // the limit.
    if (shape.text.size() > kMaxTextLength)
        fail("the text has " + std::to_string(shape.text.size()) + " UTF-16 units, more than the " +
             std::to_string(kMaxTextLength) + " accepted");
}

}  // namespace morvex
