/*
 * Builds one filled region per distinct glyph of `text`, using the font file at `fontPath`. Each
 * outline is flattened at the quality-5 tolerance, scaled and tessellated with GLU. An empty list
 * is returned if the file does not load as a valid font.
 */
#include "GlyphOutlines.h"

#include "geometry/outline/CurveFlattener.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/outline/GluTessellator.h"

#include <QPainterPath>
#include <QRawFont>

#include <set>

namespace morvex::test {

std::vector<GlyphOutline> glyphOutlines(const QString& fontPath, const QString& text)
{
    std::vector<GlyphOutline> result;
    const QRawFont font(fontPath, kOutlinePixelSize, QFont::PreferNoHinting);
    if (!font.isValid())
        return result;
    const CurveFlattener flattener(flatteningTolerance(5));
    GluTessellator tessellator;
    std::set<std::uint32_t> seen;
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate followed by another code unit is taken as one two-unit character; a
        // high surrogate at the very end is taken alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length;
        const QList<quint32> glyphs = font.glyphIndexesForString(character);
        // Skips characters that map to no glyph, to glyph 0, or to more than one glyph, and skips
        // glyphs already emitted, so repeated letters give one outline.
        if (glyphs.size() != 1 || glyphs.front() == 0 || !seen.insert(glyphs.front()).second)
            continue;
        ContourSet contours;
        // Scales by one over the pixel size, so the font's pixel size becomes one unit in the
        // contours.
        flattener.flattenPath(font.pathForGlyph(glyphs.front()), 1.0 / font.pixelSize(), contours);
        FilledRegion region = fillRegion(contours, tessellator);
        if (!region.empty())
            result.push_back({character, glyphs.front(), std::move(region)});
    }
    return result;
}

}  // namespace morvex::test
