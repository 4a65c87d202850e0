#include "geometry/layout/LineWrapping.h"

#include "geometry/layout/TextSanitizer.h"

#include <QTextLayout>

namespace morvex {
namespace {

constexpr int kMaxWrapPiece = 16384;     // wrapped paragraphs longer than this break at a seam too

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
        QTextLayout layout(sanitize(paragraph.mid(start, end - start)));
        setUpLayout(layout, ctx, QTextOption::WrapAtWordBoundaryOrAnywhere, direction);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrapWidth / ctx.emScale);
            ranges.emplace_back(start + line.textStart(), line.textLength());
        }
        layout.endLayout();
        start = end;
    }
    return ranges;
}

}  // namespace morvex
