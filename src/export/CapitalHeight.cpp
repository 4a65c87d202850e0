#include "export/CapitalHeight.h"

#include <QPainterPath>

namespace morvex {

double capitalHeightEm(const QRawFont& font)
{
    if (!font.isValid() || font.pixelSize() <= 0.0)
        return 0.0;
    // Qt reads the OS/2 table's sCapHeight where the font has one.
    if (font.capHeight() > 0.0)
        return font.capHeight() / font.pixelSize();
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("H"));
    if (glyphs.isEmpty() || glyphs.front() == 0)
        return 0.0;
    const QRectF bounds = font.pathForGlyph(glyphs.front()).boundingRect();
    // Outlines run y down: the top of 'H' is at -height.
    return bounds.isEmpty() ? 0.0 : -bounds.top() / font.pixelSize();
}

}  // namespace morvex

namespace morvex {

ReferenceHeight referenceHeightEm(const QRawFont& font)
{
    if (const double cap = capitalHeightEm(font); cap > 0.0)
        return {cap, HeightMeasure::CapitalHeight};
    if (font.isValid() && font.pixelSize() > 0.0 && font.ascent() > 0.0)
        return {font.ascent() / font.pixelSize(), HeightMeasure::Ascent};
    return {0.0, HeightMeasure::Ascent};
}

}  // namespace morvex
