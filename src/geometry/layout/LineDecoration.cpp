#include "geometry/layout/LineDecoration.h"

#include <QByteArray>

#include <cstdint>

namespace morvex {
namespace {

// Reads a big-endian 16-bit value from an sfnt table; 0 when the table is too short.
int readInt16(const QByteArray& table, int offset)
{
    if (table.size() < offset + 2)
        return 0;
    const auto hi = static_cast<unsigned char>(table[offset]);
    const auto lo = static_cast<unsigned char>(table[offset + 1]);
    return static_cast<std::int16_t>((hi << 8) | lo);
}

}  // namespace

LineDecoration decorationOf(const QRawFont& font, double emScale)
{
    LineDecoration d;
    const double fallbackThickness = 0.05;
    d.underlineThickness = font.lineThickness() > 0.0 ? font.lineThickness() * emScale : fallbackThickness;
    d.underlineCentre = -font.underlinePosition() * emScale;

    // OS/2 yStrikeoutSize (offset 26) and yStrikeoutPosition (offset 28, top of the bar) in font units.
    const QByteArray os2 = font.fontTable("OS/2");
    const double unitScale = 1.0 / font.unitsPerEm();
    const int strikeSize = readInt16(os2, 26);
    const int strikeTop = readInt16(os2, 28);
    if (strikeSize > 0 && strikeTop > 0) {
        d.strikeThickness = strikeSize * unitScale;
        d.strikeCentre = strikeTop * unitScale - 0.5 * d.strikeThickness;
    } else {
        d.strikeThickness = d.underlineThickness;
        d.strikeCentre = 0.5 * font.xHeight() * emScale;
    }
    return d;
}

}  // namespace morvex
