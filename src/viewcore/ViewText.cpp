#include "viewcore/ViewText.h"

#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/FontResolver.h"

namespace morvex {

TextShape viewTextShape(const TextViewProperties& properties)
{
    return viewTextShape(properties, QString::fromStdU16String(properties.text()));
}

TextShape viewTextShape(const TextViewProperties& properties, QString text)
{
    const FontObject& font = properties.font();
    TextShape shape;
    shape.text = std::move(text);
    shape.font.family = QString::fromStdU16String(font.name);
    shape.font.weight = font.weight;
    shape.font.italic = font.italic;
    shape.font.underline = font.underline;
    shape.font.strikethrough = font.strikethrough;
    shape.extrusion = properties.number(Property::Extrusion);
    shape.alignment = static_cast<TextAlignment>(properties.integer(Property::Alignment));
    shape.quality = properties.integer(Property::Quality);
    shape.lineSpacing = properties.number(Property::LineSpacing);
    shape.letterSpacing = properties.number(Property::LetterSpacing);
    shape.wrapWidth = properties.number(Property::WrapWidth);
    shape.profile.bevelSize = properties.number(Property::BevelSize);
    shape.profile.bevelDepth = properties.number(Property::BevelDepth);
    shape.profile.bevelSegments = properties.integer(Property::BevelSegments);
    shape.profile.smoothAngleDegrees = properties.number(Property::SmoothAngle);
    shape.monochrome = properties.flag(Property::Monochrome);
    shape.palette = properties.integer(Property::Palette);
    return shape;
}

QString drawnFaceName(const TextViewProperties& properties)
{
    try {
        return resolveFont(viewTextShape(properties).font).faceName;
    } catch (const GeometryError&) {
        return {};  // no font installed: nothing is drawn, so no face draws it
    }
}

} // namespace morvex
