#pragma once

// The single-face text-to-mesh path that the glyph-placement builder replaced, kept as the
// reference its flattened meshes are compared with: the whole text laid out in one face, every
// glyph placed, and one centred mesh extruded from all of them at once.

#include "geometry/outline/FilledRegion.h"
#include "geometry/outline/GluTessellator.h"
#include "geometry/layout/TextLayouter.h"
#include "geometry/solid/TextMesh.h"
#include "geometry/layout/TextShape.h"

#include <QRawFont>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace morvex::test {

// Lays text out in one font and places its filled glyphs and bars, in em units, y up.
// Keeps the shaped lines and filled glyphs it has seen, so repeated text costs little.
class ReferenceTextOutliner {
public:
    explicit ReferenceTextOutliner(const QRawFont& font);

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

// The whole reference path: outline, then extrude all regions centred (depth = shape.extrusion).
TextMesh buildReferenceTextMesh(const TextShape& shape, const QRawFont& font);

}  // namespace morvex::test
