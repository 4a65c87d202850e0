/*
 * Fills a TextDescription from the view's properties and derives the builder's TextShape from it
 * through shapeForDescription; drawnFaceName resolves that shape's font to the face that would
 * draw it.
 */
#include "viewcore/ViewText.h"

#include "geometry/layout/FontResolver.h"
#include "text/TextSolidData.h"
#include "viewcore/QtValues.h"

#include <exception>

namespace morvex {

TextDescription viewDescription(const TextViewProperties& properties)
{
    // Converts the UTF-16 text once and delegates, so both overloads fill the description the same
    // way.
    return viewDescription(properties, QString::fromStdU16String(properties.text()));
}

TextDescription viewDescription(const TextViewProperties& properties, QString text)
{
    TextDescription d;
    d.setText(text);
    d.setFont(qtFont(properties.font()));
    d.setExtrusion(properties.number(Property::Extrusion));
    d.setBevelSize(properties.number(Property::BevelSize));
    d.setBevelDepth(properties.number(Property::BevelDepth));
    d.setBevelSegments(properties.integer(Property::BevelSegments));
    d.setQuality(properties.integer(Property::Quality));
    // The alignment property is stored as an integer and turned into Qt flags here.
    d.setAlignment(qtAlignment(properties.integer(Property::Alignment)));
    d.setLineSpacing(properties.number(Property::LineSpacing));
    d.setLetterSpacing(properties.number(Property::LetterSpacing));
    d.setWrapWidth(properties.number(Property::WrapWidth));
    d.setSmoothAngle(properties.number(Property::SmoothAngle));
    d.setMonochrome(properties.flag(Property::Monochrome));
    d.setColorPalette(properties.integer(Property::Palette));
    return d;
}

TextShape viewTextShape(const TextViewProperties& properties)
{
    return shapeForDescription(viewDescription(properties));
}

TextShape viewTextShape(const TextViewProperties& properties, QString text)
{
    return shapeForDescription(viewDescription(properties, std::move(text)));
}

QString drawnFaceName(const TextViewProperties& properties)
{
    try {
        // Builds the whole shape only to read its font.
        return resolveFont(viewTextShape(properties).font).faceName;
    } catch (const std::exception&) {
        return {};  // no font installed (or a text not built): nothing is drawn, so no face draws it
    }
}

} // namespace morvex
