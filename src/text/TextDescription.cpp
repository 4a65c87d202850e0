/*
 * Implements TextDescription as an implicitly shared value whose fields start at the view's
 * property defaults, and turns it into a TextShape. shapeForDescription checks text length and
 * family name, clamps the weight, checks each number against its property's range and maps the
 * alignment, throwing TextError naming the field on the first value refused. Equality compares
 * shared pointers first and fields after.
 */
#include "text/SharedValue.h"
#include "text/TextSolidData.h"

#include "base/Limits.h"
#include "model/Property.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace morvex {

namespace {

// The view's default for the property of the same name: a new description builds what a new
// view shows, but for its text, font and alignment.
double viewDefault(Property property)
{
    // The property table keeps every default as a number, including integers and booleans.
    return propertyInfo(property).defaultValue.number;
}

} // namespace

class TextDescription::Data : public QSharedData {
public:
    QString text;
    QFont font;
    double extrusion = viewDefault(Property::Extrusion);
    double bevelSize = viewDefault(Property::BevelSize);
    double bevelDepth = viewDefault(Property::BevelDepth);
    // Integer properties come from the table as doubles and are cast here.
    int bevelSegments = static_cast<int>(viewDefault(Property::BevelSegments));
    int quality = static_cast<int>(viewDefault(Property::Quality));
    Qt::Alignment alignment = Qt::AlignLeft;
    double lineSpacing = viewDefault(Property::LineSpacing);
    double letterSpacing = viewDefault(Property::LetterSpacing);
    double wrapWidth = viewDefault(Property::WrapWidth);
    double smoothAngle = viewDefault(Property::SmoothAngle);
    // Any non-zero default counts as true.
    bool monochrome = viewDefault(Property::Monochrome) != 0.0;
    int palette = static_cast<int>(viewDefault(Property::Palette));

    bool operator==(const Data& o) const
    {
        // Doubles compare exactly, so a NaN field makes two separate descriptions unequal.
        return text == o.text && font == o.font && extrusion == o.extrusion && bevelSize == o.bevelSize &&
               bevelDepth == o.bevelDepth && bevelSegments == o.bevelSegments && quality == o.quality &&
               alignment == o.alignment && lineSpacing == o.lineSpacing && letterSpacing == o.letterSpacing &&
               wrapWidth == o.wrapWidth && smoothAngle == o.smoothAngle && monochrome == o.monochrome &&
               palette == o.palette;
    }
};

static_assert(sizeof(TextDescription) == sizeof(void*), "a description is one pointer, so fields can be added");

MORVEX_SHARED_VALUE_MEMBERS(TextDescription)

QString TextDescription::text() const { return d->text; }
// Each setter goes through the non-const d, which detaches a shared Data first, so copies made
// before keep their values.
void TextDescription::setText(const QString& text) { d->text = text; }
QFont TextDescription::font() const { return d->font; }
void TextDescription::setFont(const QFont& font) { d->font = font; }
double TextDescription::extrusion() const { return d->extrusion; }
void TextDescription::setExtrusion(double em) { d->extrusion = em; }
double TextDescription::bevelSize() const { return d->bevelSize; }
void TextDescription::setBevelSize(double em) { d->bevelSize = em; }
double TextDescription::bevelDepth() const { return d->bevelDepth; }
void TextDescription::setBevelDepth(double em) { d->bevelDepth = em; }
int TextDescription::bevelSegments() const { return d->bevelSegments; }
void TextDescription::setBevelSegments(int segments) { d->bevelSegments = segments; }
int TextDescription::quality() const { return d->quality; }
void TextDescription::setQuality(int quality) { d->quality = quality; }
Qt::Alignment TextDescription::alignment() const { return d->alignment; }
void TextDescription::setAlignment(Qt::Alignment alignment) { d->alignment = alignment; }
double TextDescription::lineSpacing() const { return d->lineSpacing; }
void TextDescription::setLineSpacing(double factor) { d->lineSpacing = factor; }
double TextDescription::letterSpacing() const { return d->letterSpacing; }
void TextDescription::setLetterSpacing(double em) { d->letterSpacing = em; }
double TextDescription::wrapWidth() const { return d->wrapWidth; }
void TextDescription::setWrapWidth(double em) { d->wrapWidth = em; }
double TextDescription::smoothAngle() const { return d->smoothAngle; }
void TextDescription::setSmoothAngle(double degrees) { d->smoothAngle = degrees; }
bool TextDescription::monochrome() const { return d->monochrome; }
void TextDescription::setMonochrome(bool monochrome) { d->monochrome = monochrome; }
int TextDescription::colorPalette() const { return d->palette; }
void TextDescription::setColorPalette(int palette) { d->palette = palette; }

bool TextDescription::operator==(const TextDescription& other) const
{
    // Copies still sharing one Data are equal without a field-by-field comparison.
    return d == other.d || *d == *other.d;
}

namespace {

std::string shown(double value)
{
    std::ostringstream out;
    // The stream's default precision shows six significant digits: 0.1234567 appears as 0.123457.
    out << value;
    return out.str();
}

// A number checked against the range the view's property of the same name takes, so that a
// value the widget refuses is refused here too.
double checked(double value, Property property)
{
    const PropertyInfo& row = propertyInfo(property);
    // isfinite is tested first because NaN fails both comparisons and would pass. With a range 0
    // .. 1, 1.5 throws naming the property's qtName with "1.5 is outside 0 .. 1".
    if (!std::isfinite(value) || value < row.min || value > row.max)
        throw TextError("TextDescription::" + std::string(row.qtName) + ": " + shown(value) + " is outside " +
                        shown(row.min) + " .. " + shown(row.max));
    return value;
}

TextAlignment alignmentOf(Qt::Alignment alignment)
{
    // Only the horizontal bits count: AlignHCenter | AlignVCenter gives Center, while no
    // horizontal flag, AlignJustify or two horizontal flags together reach the default and throw.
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

TextShape shapeForDescription(const TextDescription& description)
{
    using enum Property;
    const TextDescription& d = description;
    TextShape shape;
    shape.text = d.text();
    // QString size counts UTF-16 units, so a character outside the basic plane counts twice.
    if (d.text().size() > kMaxTextLength)
        throw TextError("TextDescription::text: " + std::to_string(d.text().size()) + " UTF-16 units, at most " +
                        std::to_string(kMaxTextLength));
    const QString family = d.font().family();
    if (family.size() > 255)
        throw TextError("TextDescription::font: a family name of " + std::to_string(family.size()) +
                        " characters, at most 255");
    shape.font.family = family;
    // QFont weights run 1..1000 with the CSS values at the usual steps.
    shape.font.weight = std::clamp(static_cast<int>(d.font().weight()), 100, 900);
    shape.font.italic = d.font().italic();
    shape.font.underline = d.font().underline();
    shape.font.strikethrough = d.font().strikeOut();

    shape.extrusion = checked(d.extrusion(), Extrusion);
    shape.profile.bevelSize = checked(d.bevelSize(), BevelSize);
    shape.profile.bevelDepth = checked(d.bevelDepth(), BevelDepth);
    // Integer fields are checked as doubles and cast back only after passing.
    shape.profile.bevelSegments = static_cast<int>(checked(d.bevelSegments(), BevelSegments));
    shape.profile.smoothAngleDegrees = checked(d.smoothAngle(), SmoothAngle);
    shape.quality = static_cast<int>(checked(d.quality(), Quality));
    shape.alignment = alignmentOf(d.alignment());
    shape.lineSpacing = checked(d.lineSpacing(), LineSpacing);
    shape.letterSpacing = checked(d.letterSpacing(), LetterSpacing);
    shape.wrapWidth = checked(d.wrapWidth(), WrapWidth);
    // Monochrome is a bool and needs no range check.
    shape.monochrome = d.monochrome();
    shape.palette = static_cast<int>(checked(d.colorPalette(), Palette));
    return shape;
}

// TextError keeps its message through std::runtime_error, and TextFileError adds no state beyond
// it.
TextError::TextError(const std::string& message) : std::runtime_error(message) {}
TextError::~TextError() = default;
TextFileError::TextFileError(const std::string& message) : TextError(message) {}
TextFileError::~TextFileError() = default;

} // namespace morvex
