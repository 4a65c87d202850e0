#include "geometry/layout/LineWrapping.h"

#include "geometry/layout/FaceIdentity.h"
#include "geometry/layout/OutlineFallback.h"
#include "geometry/layout/TextSanitizer.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace morvex {
namespace {

constexpr int kMaxWrapPiece = 16384;     // wrapped paragraphs longer than this break at a seam too

void wrapLines(QTextLayout& layout, double widthPx)
{
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(widthPx);
    layout.endLayout();
}

// Whether a face Qt chose may be one without outlines: the primary face is, or a character is
// not the primary face's (and so falls back to another face).
bool mayFallBackToBitmaps(QStringView text, const LayoutContext& ctx)
{
    const QRawFont& primary = ctx.faces->primary;
    if (bitmapOnlyKind(primary, faceIdOf(primary)))
        return true;
    if (!ctx.faces->font)
        return false;
    for (const char32_t c : text.toUcs4())
        if (drawsInk(c) && !primary.supportsCharacter(c))
            return true;
    return false;
}

// The font to wrap `layout`'s text with when Qt gave some of it to faces without outlines.
std::optional<QFont> outlineFontFor(const QTextLayout& layout, const QString& text, const LayoutContext& ctx)
{
    if (!mayFallBackToBitmaps(text, ctx))
        return std::nullopt;
    std::vector<QRawFont> passedOver;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        if (!isBoxDrawer(face) && bitmapOnlyKind(face, faceIdOf(face)) &&
            std::find(passedOver.begin(), passedOver.end(), face) == passedOver.end())
            passedOver.push_back(face);
    }
    if (passedOver.empty())
        return std::nullopt;
    // The characters those faces have; some may be drawn by other faces, which is no harm.
    std::vector<char32_t> needed;
    for (const char32_t c : text.toUcs4()) {
        if (drawsInk(c) && std::any_of(passedOver.begin(), passedOver.end(),
                                       [c](const QRawFont& face) { return face.supportsCharacter(c); }))
            needed.push_back(c);
    }
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    if (needed.empty())
        return std::nullopt;
    return outlineFallbackFont(fontOf(ctx), needed, passedOver);
}

}  // namespace

std::vector<std::pair<int, int>> wrapParagraph(QStringView paragraph, Direction direction, double wrapWidth,
                                               const LayoutContext& ctx)
{
    std::vector<std::pair<int, int>> ranges;
    const int n = static_cast<int>(paragraph.size());
    int start = 0;
    while (start < n) {
        ctx.checkCancelled();
        // Beyond kMaxWrapPiece a paragraph is wrapped in parts, each starting a line.
        int end = n;
        if (n - start > kMaxWrapPiece) {
            end = start + kMaxWrapPiece;
            int space = end;
            while (space > start + kMaxWrapPiece / 2 && !paragraph[space].isSpace())
                --space;
            end = paragraph[space].isSpace() ? space : end;
            while (end > start + 1 && (paragraph[end].isLowSurrogate() || paragraph[end].isMark()))
                --end;
        }
        const QString text = sanitize(paragraph.mid(start, end - start));
        QTextLayout layout(text);
        setUpLayout(layout, ctx, QTextOption::WrapAtWordBoundaryOrAnywhere, direction);
        wrapLines(layout, wrapWidth / ctx.emScale);
        // Characters Qt gives a face without outlines are drawn with other faces (ShapedPiece):
        // the lines are wrapped again at the widths those draw.
        if (const std::optional<QFont> outlined = outlineFontFor(layout, text, ctx)) {
            QTextLayout again(text);
            setUpLayout(again, ctx, QTextOption::WrapAtWordBoundaryOrAnywhere, direction, &*outlined);
            wrapLines(again, wrapWidth / ctx.emScale);
            for (int k = 0; k < again.lineCount(); ++k)
                ranges.emplace_back(start + again.lineAt(k).textStart(), again.lineAt(k).textLength());
        } else {
            for (int k = 0; k < layout.lineCount(); ++k)
                ranges.emplace_back(start + layout.lineAt(k).textStart(), layout.lineAt(k).textLength());
        }
        start = end;
    }
    return ranges;
}

}  // namespace morvex
