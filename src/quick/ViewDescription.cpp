/*
 * Builds the public library's TextDescription from a property set. Most values come from the
 * shared view text shape; the font and alignment go through the Qt conversions in QuickValues.
 */
#include "quick/ViewDescription.h"

#include "viewcore/QtValues.h"
#include "viewcore/ViewText.h"

namespace morvex::quick {

TextDescription textDescription(const TextViewProperties& properties)
{
    const TextShape shape = viewTextShape(properties);
    TextDescription d;
    d.setText(shape.text);
    d.setFont(qtFont(properties.font()));
    d.setExtrusion(shape.extrusion);
    d.setBevelSize(shape.profile.bevelSize);
    d.setBevelDepth(shape.profile.bevelDepth);
    d.setBevelSegments(shape.profile.bevelSegments);
    d.setQuality(shape.quality);
    // The alignment is read from the property itself rather than from the shape, so codes other
    // than 0 and 2 are centred.
    d.setAlignment(qtAlignment(properties.integer(Property::Alignment)));
    d.setLineSpacing(shape.lineSpacing);
    d.setLetterSpacing(shape.letterSpacing);
    d.setWrapWidth(shape.wrapWidth);
    d.setSmoothAngle(shape.profile.smoothAngleDegrees);
    d.setMonochrome(shape.monochrome);
    d.setColorPalette(shape.palette);
    return d;
}

} // namespace morvex::quick
