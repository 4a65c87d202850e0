/*
 * Lays text out with one QRawFont and turns it into placed filled regions, then extrudes them
 * together into one centred mesh. The constructor rescales the font to kOutlinePixelSize and
 * derives the em scale, line spacing and decoration bar metrics once. outline splits the text into
 * lines, shapes each line (cached by its text), aligns each line inside the widest one, and places
 * each glyph's filled region (cached by glyph and quality) plus any underline or strike bars. The
 * emitted regions point into those caches and into the bar deque, so callers must not keep them
 * past the next outline call.
 */
#include "ReferenceTextOutliner.h"

#include "geometry/outline/CurveFlattener.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/GeometryError.h"
#include "geometry/solid/MeshExtruder.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace morvex::test {
namespace {

// Reads a big-endian 16-bit value from an sfnt table; 0 when the table is too short.
int readInt16(const QByteArray& table, int offset)
{
    if (table.size() < offset + 2)
        return 0;
    const auto hi = static_cast<unsigned char>(table[offset]);
    const auto lo = static_cast<unsigned char>(table[offset + 1]);
    // The cast to int16 sign-extends, so bytes FF FF read as -1.
    return static_cast<std::int16_t>((hi << 8) | lo);
}

LineDecoration decorationOf(const QRawFont& font, double emScale)
{
    LineDecoration d;
    const double fallbackThickness = 0.05;
    // A non-positive line thickness falls back to 0.05 em.
    d.underlineThickness = font.lineThickness() > 0.0 ? font.lineThickness() * emScale : fallbackThickness;
    // The value is negated and scaled into the y-up em space the bars are placed in.
    d.underlineCentre = -font.underlinePosition() * emScale;

    // OS/2 yStrikeoutSize (offset 26) and yStrikeoutPosition (offset 28, top of the bar) in font units.
    const QByteArray os2 = font.fontTable("OS/2");
    const double unitScale = 1.0 / font.unitsPerEm();
    const int strikeSize = readInt16(os2, 26);
    const int strikeTop = readInt16(os2, 28);
    // Both values must be positive. A missing or short OS/2 table reads 0 and falls back to the
    // underline thickness, centred at half the x-height.
    if (strikeSize > 0 && strikeTop > 0) {
        d.strikeThickness = strikeSize * unitScale;
        // The stored position is the bar's top, so the centre lies half a thickness lower. Size 50
        // and top 300 at 1000 units per em give thickness 0.05 and centre 0.275.
        d.strikeCentre = strikeTop * unitScale - 0.5 * d.strikeThickness;
    } else {
        d.strikeThickness = d.underlineThickness;
        d.strikeCentre = 0.5 * font.xHeight() * emScale;
    }
    return d;
}

}  // namespace

ReferenceTextOutliner::ReferenceTextOutliner(const QRawFont& font) : m_sourceFont(font), m_font(font)
{
    if (!font.isValid())
        throw GeometryError("ReferenceTextOutliner: the font is not valid (family \"" + font.familyName().toStdString() + "\")");
    // Outlines always come from a font at kOutlinePixelSize, whatever size was passed in.
    // m_sourceFont keeps the font as given.
    if (m_font.pixelSize() != kOutlinePixelSize)
        m_font.setPixelSize(kOutlinePixelSize);
    // Dividing pixel values by the pixel size turns them into em units.
    m_emScale = 1.0 / m_font.pixelSize();
    m_lineSpacing = (m_font.ascent() + m_font.descent() + m_font.leading()) * m_emScale;
    m_decoration = decorationOf(m_font, m_emScale);
}

void ReferenceTextOutliner::splitLines(QStringView text, std::vector<QStringView>& lines)
{
    lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.push_back(text.mid(start, i - start));
        // CR LF counts as one break, while a lone CR or LF each ends a line. "a\r\nb\n" gives "a",
        // "b" and "".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The remainder after the last break is always appended, so empty text yields one empty line.
    lines.push_back(text.mid(start));
}

void ReferenceTextOutliner::outline(const TextShape& shape, std::vector<PlacedRegion>& out)
{
    out.clear();
    m_bars.clear();
    // The line cache is dropped whole once it passes the limit. This happens before shaping, so
    // the pointers collected into m_shaped below stay valid for this call.
    if (m_lines.size() > kMaxCachedLines)
        m_lines.clear();

    splitLines(shape.text, m_lineTexts);
    m_shaped.clear();
    double blockWidth = 0.0;
    for (QStringView text : m_lineTexts) {
        const ShapedLine& line = shapeLine(text);
        m_shaped.push_back(&line);
        blockWidth = std::max(blockWidth, line.width);
    }

    for (std::size_t i = 0; i < m_shaped.size(); ++i) {
        const ShapedLine& line = *m_shaped[i];
        // Lines stack downward, so the third line's baseline is at -2 * spacing.
        const double baseline = -static_cast<double>(i) * m_lineSpacing;
        double x = 0.0;
        // Centring a 2-wide line in a 3-wide block gives x = 0.5. Left alignment leaves x at 0.
        if (shape.alignment == TextAlignment::Center)
            x = 0.5 * (blockWidth - line.width);
        else if (shape.alignment == TextAlignment::Right)
            x = blockWidth - line.width;

        for (const PlacedGlyph& g : line.glyphs) {
            const FilledRegion& region = glyphRegion(g.glyph, shape.quality);
            // Glyphs with no fill, such as spaces, emit nothing.
            if (!region.empty())
                out.push_back({&region, x + g.x, baseline + g.y});
        }
        if (shape.font.underline)
            addBar(x, baseline + m_decoration.underlineCentre, m_decoration.underlineThickness, line.width, out);
        if (shape.font.strikethrough)
            addBar(x, baseline + m_decoration.strikeCentre, m_decoration.strikeThickness, line.width, out);
    }
}

void ReferenceTextOutliner::addBar(double left, double centre, double thickness, double width, std::vector<PlacedRegion>& out)
{
    // A deque keeps earlier bars at fixed addresses as more are added, so the pointers already
    // placed in out remain valid.
    const FilledRegion& bar = m_bars.emplace_back(rectangleRegion(0.0, -0.5 * thickness, width, 0.5 * thickness));
    if (!bar.empty())
        out.push_back({&bar, left, centre});
}

const ReferenceTextOutliner::ShapedLine& ReferenceTextOutliner::shapeLine(QStringView text)
{
    QString key = text.toString();
    auto found = m_lines.find(key);
    // A cached line is returned without reshaping. The key is the text alone.
    if (found != m_lines.end())
        return found->second;

    ShapedLine shaped;
    // An empty line gets no glyphs and width 0, but it still takes up a line's spacing in outline.
    if (!key.isEmpty()) {
        QTextLayout layout(key);
        layout.setRawFont(m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
        layout.endLayout();

        shaped.width = line.naturalTextWidth() * m_emScale;
        const double ascent = line.ascent();
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype k = 0; k < glyphs.size(); ++k) {
                // Qt positions are y-down from the line's top. Subtracting the ascent makes them
                // relative to the baseline, and negating makes y point up.
                shaped.glyphs.push_back({glyphs[k], positions[k].x() * m_emScale,
                                         -(positions[k].y() - ascent) * m_emScale});
            }
        }
    }
    return m_lines.emplace(std::move(key), std::move(shaped)).first->second;
}

const FilledRegion& ReferenceTextOutliner::glyphRegion(std::uint32_t glyph, int quality)
{
    // The glyph is packed above the low 8 bits and the quality into them, so keys stay distinct
    // for qualities 0 to 255.
    const std::uint64_t key = (static_cast<std::uint64_t>(glyph) << 8) | static_cast<std::uint64_t>(quality);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end())
        return found->second;

    // TrueType outlines run clockwise around filled areas and CFF ones counter-clockwise; either
    // way the non-zero fill is the same, and the merged boundary comes back in one convention.
    m_glyphOutline.clear();
    // The tolerance depends on quality, which is why the cache key includes it.
    const CurveFlattener flattener(flatteningTolerance(quality));
    flattener.flattenPath(m_font.pathForGlyph(glyph), m_emScale, m_glyphOutline);
    // The scratch outline and the tessellator are reused for every glyph; only the filled result
    // is stored.
    return m_glyphs.emplace(key, fillRegion(m_glyphOutline, m_tessellator)).first->second;
}

TextMesh buildReferenceTextMesh(const TextShape& shape, const QRawFont& font)
{
    // Each call builds a fresh outliner, so no cache carries over between calls.
    ReferenceTextOutliner outliner(font);
    std::vector<PlacedRegion> regions;
    outliner.outline(shape, regions);
    MeshExtruder extruder;
    return extruder.extrude(regions, shape.extrusion, MeshExtruder::Placement::Centred);
}

}  // namespace morvex::test
