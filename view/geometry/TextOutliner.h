#pragma once

#include "FilledRegion.h"
#include "GluTessellator.h"
#include "TextShape.h"

#include <QRawFont>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace morvex {

// Under- and strike-through bars of one font, in em relative to the baseline, y up.
struct LineDecoration {
    double underlineCentre = 0.0;
    double underlineThickness = 0.0;
    double strikeCentre = 0.0;
    double strikeThickness = 0.0;
};

// Lays text out in one font and places its filled glyphs and bars, in em units, y up.
// Keeps the shaped lines and filled glyphs it has seen, so repeated text costs little.
class TextOutliner {
public:
    explicit TextOutliner(const QRawFont& font);

    const QRawFont& sourceFont() const { return m_sourceFont; }
    double lineSpacing() const { return m_lineSpacing; }
    const LineDecoration& decoration() const { return m_decoration; }

    // Replaces `out` with the text's glyphs and bars: the first baseline at y = 0, each line
    // placed by the alignment inside the widest line, which starts at x = 0. The regions stay
    // valid until the next call or the outliner's destruction.
    void outline(const TextShape& shape, std::vector<PlacedRegion>& out);

    // Splits at CR, LF or CR LF; `lines` gets one entry per line, empty ones included.
    static void splitLines(QStringView text, std::vector<QStringView>& lines);

private:
    struct PlacedGlyph {
        std::uint32_t glyph = 0;
        double x = 0.0;
        double y = 0.0;
    };
    struct ShapedLine {
        std::vector<PlacedGlyph> glyphs;
        double width = 0.0;
    };

    const ShapedLine& shapeLine(QStringView text);
    const FilledRegion& glyphRegion(std::uint32_t glyph, int quality);
    void addBar(double left, double centre, double thickness, double width, std::vector<PlacedRegion>& out);

    static constexpr std::size_t kMaxCachedLines = 256;

    QRawFont m_sourceFont;
    QRawFont m_font;
    double m_emScale = 1.0;
    double m_lineSpacing = 1.0;
    LineDecoration m_decoration;
    std::unordered_map<QString, ShapedLine> m_lines;
    std::unordered_map<std::uint64_t, FilledRegion> m_glyphs;
    std::deque<FilledRegion> m_bars;
    GluTessellator m_tessellator;
    ContourSet m_glyphOutline;
    std::vector<QStringView> m_lineTexts;
    std::vector<const ShapedLine*> m_shaped;
};

}  // namespace morvex
