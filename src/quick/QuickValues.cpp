/*
 * Converts between the property set's variants and the Qt types that QML properties use: colours
 * packed as 0x00BBGGRR integers, font objects, horizontal alignment codes 0 to 2, and vector
 * components. Each conversion from Qt throws InvalidArgumentError for a value no variant can hold.
 * fontValue and componentValue start from the stored value, so reading a property and writing it
 * straight back leaves it unchanged.
 */
#include "quick/QuickValues.h"

#include "model/Errors.h"

#include <QByteArray>

#include <cmath>
#include <memory>
#include <string>

namespace morvex::quick {
namespace {

// A stored weight of 0 means the normal weight, 400, so qtFont and the change test in fontValue
// both see 400 for it.
std::uint16_t qtWeightOf(const FontObject& font)
{
    return font.weight == 0 ? 400 : font.weight; // 0: the usual weight
}

} // namespace

QColor qtColor(std::uint32_t bgr)
{
    // Red sits in the low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. Alpha is not
    // carried.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

Variant colorValue(const QColor& color)
{
    if (!color.isValid())
        throw InvalidArgumentError("invalid argument: an invalid color is not a colour");
    const QRgb rgb = color.rgb();
    // Packs into the same layout that qtColor reads. rgb() drops alpha, so a translucent colour is
    // stored as opaque.
    return Variant::uint32(static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
                           static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

Variant optionalColorValue(const QColor& color)
{
    if (!color.isValid())
        return Variant::int32(-1);
    // A packed colour never exceeds 0x00FFFFFF, so the int32 cast stays non-negative and cannot
    // collide with the -1 that means none.
    return Variant::int32(static_cast<std::int32_t>(colorValue(color).asUInt32()));
}

QFont qtFont(const FontObject& font)
{
    QFont qt(QString::fromStdU16String(font.name));
    qt.setWeight(static_cast<QFont::Weight>(qtWeightOf(font)));
    qt.setPointSizeF(font.pointSize());
    qt.setItalic(font.italic);
    qt.setUnderline(font.underline);
    qt.setStrikeOut(font.strikethrough);
    return qt;
}

Variant fontValue(const QFont& font, const FontObject& current)
{
    const double points = font.pointSizeF();
    // A NaN size also fails this test. Qt reports pointSizeF as -1 for a pixel-sized font, which
    // is why the message gives the pixel count.
    if (!(points > 0.0))
        throw InvalidArgumentError("invalid argument: Font size must be given in points, got a font of " +
                                   std::to_string(font.pixelSize()) + " pixels");
    auto object = std::make_shared<FontObject>(current);
    object->name = font.family().toStdU16String();
    // Compared with the current weight as Qt would show it, so a stored 0 that is read back as 400
    // stays 0.
    if (font.weight() != qtWeightOf(current))
        object->weight = static_cast<std::uint16_t>(font.weight());
    if (points != current.pointSize()) {
        // For example, 12.5 points becomes 125000. The size is positive here, so the value is
        // never negative.
        const double tenThousandths = std::round(points * 10000.0);
        // Out-of-range sizes keep their magnitude so that the property set names them.
        object->sizeTenThousandths = tenThousandths > 4.0e9 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(tenThousandths);
    }
    object->italic = font.italic();
    object->underline = font.underline();
    object->strikethrough = font.strikeOut();
    return Variant::object(std::move(object));
}

// Any code other than 0 or 2, including out-of-range codes, is centred.
Qt::Alignment qtAlignment(std::int32_t alignment)
{
    switch (alignment) {
    case 0: return Qt::AlignLeft;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

Variant alignmentValue(Qt::Alignment alignment)
{
    // Vertical flags are masked off. AlignJustify stays in the mask, so justify, or Left combined
    // with Right, matches none of the three cases and throws.
    const Qt::Alignment horizontal = alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    if (horizontal == Qt::AlignLeft)
        return Variant::int16(0);
    if (horizontal == Qt::AlignHCenter)
        return Variant::int16(1);
    if (horizontal == Qt::AlignRight)
        return Variant::int16(2);
    throw InvalidArgumentError("invalid argument: Alignment must be one of Qt.AlignLeft, Qt.AlignHCenter and "
                               "Qt.AlignRight, got flags 0x" +
                               QByteArray::number(static_cast<int>(alignment), 16).toStdString());
}

Variant componentValue(float component, double current)
{
    // For example, a stored 0.1 that is read as 0.1f and written back stays 0.1 rather than
    // becoming 0.100000001490116.
    if (static_cast<float>(current) == component)
        return Variant::real(current);
    return Variant::real(static_cast<double>(component));
}

} // namespace morvex::quick
