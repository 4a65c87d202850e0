/*
 * Converts values between the Qt types a face shows and the variants the property set stores, in
 * both directions. Colours pack red into the low byte, then green, then blue. Fonts and vector
 * components are built against the value already stored, so writing back what a getter gave yields
 * that same value. Pictures are copied row by row as 32-bit ARGB pixels. Values no variant can
 * hold make the Qt-side conversions throw InvalidArgumentError.
 */
#include "viewcore/QtValues.h"

#include "model/Errors.h"

#include <cmath>
#include <memory>

namespace morvex {
namespace {

// fontValue compares the QFont's weight with this result, so a stored 0 stays 0 as long as the
// QFont still shows 400.
std::uint16_t qtWeightOf(const FontObject& font)
{
    // QFont takes weights 1 to 1000; 0 means "the usual weight".
    return font.weight == 0 ? 400 : font.weight;
}

} // namespace

// Red is read from bits 0 to 7, green from 8 to 15 and blue from 16 to 23; any higher bits are
// ignored. For example, 0x00FF00 gives pure green.
QColor qtColor(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

Variant colorValue(const QColor& color)
{
    if (!color.isValid())
        throw InvalidArgumentError("invalid argument: an invalid color value is not a colour");
    const QRgb rgb = color.rgb();
    // Alpha is dropped, and the packing mirrors qtColor, so qtColor of this value gives back the
    // colour's RGB.
    return Variant::uint32(static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
                           static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

Variant optionalColorValue(const QColor& color)
{
    if (!color.isValid())
        return Variant::int32(-1);
    // The packed colour fits in 24 bits, so the signed value is never negative and never equals
    // the -1 that means none.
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
    // The negated test refuses a pixel-sized font, whose pointSizeF is -1, and also a NaN size.
    if (!(points > 0.0))
        throw InvalidArgumentError("invalid argument: Font size must be given in points, got a font of " +
                                   std::to_string(font.pixelSize()) + " pixels");
    auto object = std::make_shared<FontObject>(current);
    object->name = font.family().toStdU16String();
    // Only a weight that differs from the one current shows replaces it.
    if (font.weight() != qtWeightOf(current))
        object->weight = static_cast<std::uint16_t>(font.weight());
    if (points != current.pointSize()) {
        // For example, 12.5 points is stored as 125000.
        const double tenThousandths = std::round(points * 10000.0);
        // Out-of-range sizes keep their magnitude so that the property set names them.
        object->sizeTenThousandths = tenThousandths > 4.0e9 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(tenThousandths);
    }
    object->italic = font.italic();
    object->underline = font.underline();
    object->strikethrough = font.strikeOut();
    return Variant::object(std::move(object));
}

Qt::Alignment qtAlignment(std::int32_t alignment)
{
    switch (alignment) {
    case 0: return Qt::AlignLeft;
    case 2: return Qt::AlignRight;
    // Every value other than 0 and 2 shows as centred.
    default: return Qt::AlignHCenter;
    }
}

Variant alignmentValue(Qt::Alignment alignment)
{
    // Vertical flags are masked off. Justify, or more than one horizontal flag, matches none of
    // the three cases and throws.
    const Qt::Alignment horizontal = alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    if (horizontal == Qt::AlignLeft)
        return Variant::int16(0);
    if (horizontal == Qt::AlignHCenter)
        return Variant::int16(1);
    if (horizontal == Qt::AlignRight)
        return Variant::int16(2);
    throw InvalidArgumentError("invalid argument: Alignment must be one of AlignLeft, AlignHCenter and AlignRight "
                               "(Qt), got flags 0x" +
                               QByteArray::number(static_cast<int>(alignment), 16).toStdString());
}

QImage qtImage(const PictureObject* picture)
{
    if (!picture)
        return {};
    // The pixels are read as rows of width values, row y starting at y times width, so the vector
    // must hold at least width times height values.
    QImage image(picture->width, picture->height, QImage::Format_ARGB32);
    for (int y = 0; y < picture->height; ++y)
        std::copy_n(picture->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width),
                    picture->width, reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

Variant pictureValue(const QImage& image)
{
    if (image.isNull())
        return Variant::nothing();
    // Any source format is converted first, so the stored pixels are always ARGB32.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto picture = std::make_shared<PictureObject>();
    picture->width = argb.width();
    picture->height = argb.height();
    picture->pixels.resize(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(argb.constScanLine(y)), argb.width(),
                    picture->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(argb.width()));
    return Variant::object(std::move(picture));
}

Variant componentValue(float component, double current)
{
    // For example, a stored 0.1, read out as the float 0.1f and written back, keeps 0.1 rather
    // than becoming 0.100000001.
    if (static_cast<float>(current) == component)
        return Variant::real(current);
    return Variant::real(static_cast<double>(component));
}

} // namespace morvex
