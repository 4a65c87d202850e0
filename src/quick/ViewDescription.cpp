#include "quick/ViewDescription.h"

#include "viewcore/QtValues.h"
#include "viewcore/ViewText.h"

namespace morvex::quick {

TextDescription textDescription(const TextViewProperties& properties)
{
    const TextShape shape = viewTextShape(properties);
    TextDescription d;
    d.text = shape.text;
    d.font = qtFont(properties.font());
    d.depth = shape.extrusion;
    d.bevelSize = shape.profile.bevelSize;
    d.bevelDepth = shape.profile.bevelDepth;
    d.bevelSegments = shape.profile.bevelSegments;
    d.quality = shape.quality;
    d.alignment = qtAlignment(properties.integer(Property::Alignment));
    d.lineSpacing = shape.lineSpacing;
    d.letterSpacing = shape.letterSpacing;
    d.wrapWidth = shape.wrapWidth;
    d.smoothAngle = shape.profile.smoothAngleDegrees;
    return d;
}

} // namespace morvex::quick
