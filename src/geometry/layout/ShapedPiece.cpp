#include "geometry/layout/ShapedPiece.h"

#include "geometry/layout/FaceIdentity.h"
#include "geometry/layout/TextSanitizer.h"

#include <QGlyphRun>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace morvex {
namespace {

constexpr double kUnboundedLinePx = 1.0e7;

struct GlyphRef {
    std::uint32_t run = 0;
    std::uint32_t index = 0;
};

bool sameGlyph(const GlyphRun& runA, const LaidGlyph& a, const GlyphRun& runB, const LaidGlyph& b)
{
    return a.glyph == b.glyph && a.x == b.x && a.y == b.y && runA.face == runB.face;
}

// Qt spaces letters only in a layout made with a QFont; with an explicit face the spacing is
// added here, once per character cluster from left to right, as Qt does.
void spaceClusters(ShapedPiece& piece, const std::vector<GlyphRef>& refs, const std::vector<std::uint32_t>& clusterStarts,
                   double spacing)
{
    const std::size_t clusters = clusterStarts.size();
    std::vector<std::pair<double, std::uint32_t>> order;
    order.reserve(clusters);
    for (std::uint32_t c = 0; c < clusters; ++c) {
        const std::uint32_t end = c + 1 < clusters ? clusterStarts[c + 1] : static_cast<std::uint32_t>(refs.size());
        double left = std::numeric_limits<double>::max();
        for (std::uint32_t r = clusterStarts[c]; r < end; ++r)
            left = std::min(left, piece.runs[refs[r].run].glyphs[refs[r].index].x);
        order.emplace_back(left, c);
    }
    std::stable_sort(order.begin(), order.end());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const std::uint32_t c = order[rank].second;
        const std::uint32_t end = c + 1 < clusters ? clusterStarts[c + 1] : static_cast<std::uint32_t>(refs.size());
        for (std::uint32_t r = clusterStarts[c]; r < end; ++r)
            piece.runs[refs[r].run].glyphs[refs[r].index].x += static_cast<double>(rank) * spacing;
    }
    piece.width += static_cast<double>(clusters) * spacing;
    piece.advance += static_cast<double>(clusters) * spacing;
}

}  // namespace

ShapedPiece shapePiece(QStringView original, const LayoutContext& ctx, Direction direction)
{
    ShapedPiece piece;
    if (original.isEmpty())
        return piece;
    const QString text = sanitize(original);
    QTextLayout layout(text);
    setUpLayout(layout, ctx, QTextOption::NoWrap, direction);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return piece;
    }
    line.setLineWidth(kUnboundedLinePx);
    layout.endLayout();

    const double emScale = ctx.emScale;
    piece.width = line.naturalTextWidth() * emScale;
    piece.advance = line.horizontalAdvance() * emScale;
    const double baseline = line.y() + line.ascent();

    // Glyphs per grapheme cluster, so each knows its characters. A ligature spanning clusters
    // comes back for each of them and is kept once, drawing all their characters; marks stacked
    // twice on the same spot are kept once.
    std::vector<GlyphRef> refs;             // every glyph kept, cluster by cluster
    std::vector<std::uint32_t> clusterStarts;
    std::size_t previousBegin = 0;
    std::size_t previousEnd = 0;
    bool boxDrawer = false;  // the current run's face draws every character as a box
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int from = 0;
    for (int to = graphemes.toNextBoundary(); to != -1 && to > from; to = graphemes.toNextBoundary()) {
        const std::size_t clusterBegin = refs.size();
        for (const QGlyphRun& qrun : line.glyphRuns(from, to - from)) {
            const QRawFont face = qrun.rawFont();
            const QList<quint32> glyphs = qrun.glyphIndexes();
            const QList<QPointF> positions = qrun.positions();
            for (qsizetype k = 0; k < glyphs.size(); ++k) {
                const LaidGlyph g{glyphs[k], positions[k].x() * emScale, -(positions[k].y() - baseline) * emScale,
                                  from, to - from};
                if (piece.runs.empty() || piece.runs.back().face != face) {
                    piece.runs.push_back({face, faceIdOf(face), {}});
                    boxDrawer = isBoxDrawer(face);
                }
                const GlyphRun& run = piece.runs.back();
                bool seen = false;
                for (std::size_t r = previousBegin; r < previousEnd && !seen; ++r) {
                    LaidGlyph& earlier = piece.runs[refs[r].run].glyphs[refs[r].index];
                    if (sameGlyph(piece.runs[refs[r].run], earlier, run, g)) {
                        earlier.characterCount = to - earlier.firstCharacter;
                        seen = true;
                    }
                }
                // Stacks of one mark are compared against the last few kept, which catches
                // repeats without making a long stack quadratic.
                const std::size_t recent = refs.size() > clusterBegin + 8 ? refs.size() - 8 : clusterBegin;
                for (std::size_t r = recent; r < refs.size() && !seen; ++r)
                    seen = sameGlyph(piece.runs[refs[r].run], piece.runs[refs[r].run].glyphs[refs[r].index], run, g);
                if (seen)
                    continue;
                if (g.glyph == 0 || boxDrawer)
                    reportBox(original, text, from);
                piece.runs.back().glyphs.push_back(g);
                refs.push_back({static_cast<std::uint32_t>(piece.runs.size() - 1),
                                static_cast<std::uint32_t>(piece.runs.back().glyphs.size() - 1)});
                ++piece.glyphCount;
            }
        }
        if (refs.size() > clusterBegin)
            clusterStarts.push_back(static_cast<std::uint32_t>(clusterBegin));
        previousBegin = clusterBegin;
        previousEnd = refs.size();
        from = to;
    }
    if (!ctx.faces->font && ctx.letterSpacing != 0.0)
        spaceClusters(piece, refs, clusterStarts, ctx.letterSpacing);
    std::erase_if(piece.runs, [](const GlyphRun& run) { return run.glyphs.empty(); });
    return piece;
}

}  // namespace morvex
