#include "text/TextSolidData.h"

#include "base/Limits.h"
#include "model/Property.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace morvex {
namespace {

std::string shown(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A number checked against the range the view's property of the same meaning takes, so that a
// value the widget refuses is refused here too.
double checked(const char* name, double value, Property property)
{
    const PropertyInfo& row = propertyInfo(property);
    if (!std::isfinite(value) || value < row.min || value > row.max)
        throw TextError(std::string("TextDescription::") + name + ": " + shown(value) + " is outside " +
                        shown(row.min) + " .. " + shown(row.max));
    return value;
}

TextAlignment alignmentOf(Qt::Alignment alignment)
{
    switch (alignment & Qt::AlignHorizontal_Mask) {
    case Qt::AlignLeft: return TextAlignment::Left;
    case Qt::AlignHCenter: return TextAlignment::Center;
    case Qt::AlignRight: return TextAlignment::Right;
    default:
        throw TextError("TextDescription::alignment: give one of Qt::AlignLeft, Qt::AlignHCenter and "
                        "Qt::AlignRight, got 0x" +
                        [&] {
                            std::ostringstream out;
                            out << std::hex << static_cast<int>(alignment);
                            return out.str();
                        }());
    }
}

} // namespace

TextShape shapeForDescription(const TextDescription& d)
{
    using enum Property;
    TextShape shape;
    shape.text = d.text;
    if (d.text.size() > kMaxTextLength)
        throw TextError("TextDescription::text: " + std::to_string(d.text.size()) + " UTF-16 units, at most " +
                        std::to_string(kMaxTextLength));
    const QString family = d.font.family();
    if (family.size() > 255)
        throw TextError("TextDescription::font: a family name of " + std::to_string(family.size()) +
                        " characters, at most 255");
    shape.font.family = family;
    // QFont weights run 1..1000 with the CSS values at the usual steps.
    shape.font.weight = std::clamp(static_cast<int>(d.font.weight()), 100, 900);
    shape.font.italic = d.font.italic();
    shape.font.underline = d.font.underline();
    shape.font.strikethrough = d.font.strikeOut();

    shape.extrusion = checked("depth", d.depth, Extrusion);
    shape.profile.bevelSize = checked("bevelSize", d.bevelSize, BevelSize);
    shape.profile.bevelDepth = checked("bevelDepth", d.bevelDepth, BevelDepth);
    shape.profile.bevelSegments = static_cast<int>(checked("bevelSegments", d.bevelSegments, BevelSegments));
    shape.profile.smoothAngleDegrees = checked("smoothAngle", d.smoothAngle, SmoothAngle);
    shape.quality = static_cast<int>(checked("quality", d.quality, Quality));
    shape.alignment = alignmentOf(d.alignment);
    shape.lineSpacing = checked("lineSpacing", d.lineSpacing, LineSpacing);
    shape.letterSpacing = checked("letterSpacing", d.letterSpacing, LetterSpacing);
    shape.wrapWidth = checked("wrapWidth", d.wrapWidth, WrapWidth);
    return shape;
}

TextError::TextError(const std::string& message) : std::runtime_error(message) {}
TextError::~TextError() = default;
TextFileError::TextFileError(const std::string& message) : TextError(message) {}
TextFileError::~TextFileError() = default;

} // namespace morvex
