#include "geometry/layout/ShapedPiece.h"

#include "geometry/layout/FaceIdentity.h"
#include "geometry/layout/OutlineFallback.h"
#include "geometry/layout/TextSanitizer.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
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

// Moves every glyph right of a widened box (x, extra width) along by the extra width.
void widenBoxes(ShapedPiece& piece, std::vector<std::pair<double, double>>& boxes)
{
    std::sort(boxes.begin(), boxes.end());
    std::vector<double> before(boxes.size() + 1, 0.0);  // extra width of the first i boxes
    for (std::size_t i = 0; i < boxes.size(); ++i)
        before[i + 1] = before[i] + boxes[i].second;
    for (GlyphRun& run : piece.runs) {
        for (LaidGlyph& g : run.glyphs) {
            const auto right = std::lower_bound(boxes.begin(), boxes.end(), g.x,
                                                [](const std::pair<double, double>& box, double x) { return box.first < x; });
            g.x += before[static_cast<std::size_t>(right - boxes.begin())];
        }
    }
    piece.width += before.back();
    piece.advance += before.back();
}

// Clusters Qt gave to faces of colour bitmaps alone, whose glyphs are kept as boxes.
struct BitmapClusters {
    std::vector<std::pair<int, int>> clusters;  // UTF-16 start and end in the piece
    std::vector<QRawFont> faces;                // each once
};

bool hasInk(QStringView cluster)
{
    const QList<uint> characters = cluster.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) { return drawsInk(c); });
}

// The characters of `bitmap`'s clusters that are drawn with ink, each once.
std::vector<char32_t> inkedCharacters(const QString& text, const BitmapClusters& bitmap)
{
    std::vector<char32_t> characters;
    for (const auto& [from, to] : bitmap.clusters) {
        for (const char32_t c : QStringView(text).mid(from, to - from).toUcs4())
            if (drawsInk(c))
                characters.push_back(c);
    }
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
}

// The glyphs of `layout`'s one unwrapped line. Glyphs of faces without outlines become boxes
// (glyph 0, whose outline such a face lacks) and their clusters are noted in `bitmap`; other
// characters drawn as boxes are reported.
ShapedPiece shapeLine(QTextLayout& layout, QStringView original, const QString& text, const LayoutContext& ctx,
                      BitmapClusters& bitmap)
{
    ShapedPiece piece;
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
    // Where a box stands for a glyph of a face without outlines, and how much wider the box is
    // than the advance Qt gave that glyph (Qt scales such faces' advances by their bitmaps).
    std::vector<std::pair<double, double>> widenedBoxes;
    bool boxDrawer = false;   // the current run's face draws every character as a box
    bool bitmapOnly = false;  // the current run's face has no outlines
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int from = 0;
    for (int to = graphemes.toNextBoundary(); to != -1 && to > from; to = graphemes.toNextBoundary()) {
        const std::size_t clusterBegin = refs.size();
        std::optional<bool> inked;  // whether the cluster has ink, once a face without outlines draws it
        for (const QGlyphRun& qrun : line.glyphRuns(from, to - from)) {
            const QRawFont face = qrun.rawFont();
            const QList<quint32> glyphs = qrun.glyphIndexes();
            const QList<QPointF> positions = qrun.positions();
            for (qsizetype k = 0; k < glyphs.size(); ++k) {
                if (piece.runs.empty() || piece.runs.back().face != face) {
                    piece.runs.push_back({face, faceIdOf(face), {}});
                    boxDrawer = isBoxDrawer(face);
                    bitmapOnly = !boxDrawer && bitmapOnlyKind(face, piece.runs.back().faceId);
                }
                if (bitmapOnly && !inked)
                    inked = hasInk(QStringView(text).mid(from, to - from));
                const bool boxed = bitmapOnly && *inked;
                const LaidGlyph g{boxed ? 0u : glyphs[k], positions[k].x() * emScale,
                                  -(positions[k].y() - baseline) * emScale, from, to - from};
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
                if (boxed && (bitmap.clusters.empty() || bitmap.clusters.back().first != from))
                    bitmap.clusters.emplace_back(from, to);
                if (boxed && std::find(bitmap.faces.begin(), bitmap.faces.end(), face) == bitmap.faces.end())
                    bitmap.faces.push_back(face);
                if (seen)
                    continue;
                if (boxed) {
                    const QList<QPointF> advance = face.advancesForGlyphIndexes(QList<quint32>{glyphs[k]});
                    widenedBoxes.emplace_back(g.x, kBitmapBoxAdvance - (advance.isEmpty() ? 0.0 : advance[0].x() * emScale));
                }
                if (!boxed && (g.glyph == 0 || boxDrawer))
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
    if (!widenedBoxes.empty())
        widenBoxes(piece, widenedBoxes);
    if (!ctx.faces->font && ctx.letterSpacing != 0.0)
        spaceClusters(piece, refs, clusterStarts, ctx.letterSpacing);
    std::erase_if(piece.runs, [](const GlyphRun& run) { return run.glyphs.empty(); });
    return piece;
}

}  // namespace

ShapedPiece shapePiece(QStringView original, const LayoutContext& ctx, Direction direction)
{
    if (original.isEmpty())
        return {};
    const QString text = sanitize(original);
    QTextLayout layout(text);
    setUpLayout(layout, ctx, QTextOption::NoWrap, direction);
    BitmapClusters bitmap;
    ShapedPiece piece = shapeLine(layout, original, text, ctx, bitmap);
    if (bitmap.clusters.empty())
        return piece;

    // Characters given to a face without outlines are laid out again, with faces that have
    // outlines for them where any is installed; those none has stay boxes.
    if (const std::optional<QFont> outlined =
            outlineFallbackFont(fontOf(ctx), inkedCharacters(text, bitmap), bitmap.faces)) {
        QTextLayout again(text);
        setUpLayout(again, ctx, QTextOption::NoWrap, direction, &*outlined);
        bitmap = {};
        piece = shapeLine(again, original, text, ctx, bitmap);
    }
    for (const auto& cluster : bitmap.clusters)
        reportBox(original, text, cluster.first, "no installed font has it in outlines, only as a colour bitmap");
    return piece;
}

}  // namespace morvex
