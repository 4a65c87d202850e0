/*
 * Turns a TextShape into laid-out lines. splitLines cuts the text into paragraphs, and a
 * ParagraphLayouter builds the shared LayoutContext once per shape. layOut is then called for each
 * paragraph in order, appending its lines. Each line is cut at pieceSeams, its pieces taken from
 * cachedPiece and placed end to end in the paragraph's direction. placeLines runs last, over all
 * lines, to set baselines and alignment offsets.
 */
#include "geometry/layout/TextLayouter.h"

#include "geometry/layout/FontResolver.h"
#include "geometry/GeometryError.h"
#include "geometry/layout/LayoutContext.h"
#include "geometry/layout/LineWrapping.h"
#include "geometry/layout/PieceCache.h"
#include "geometry/layout/PieceSeams.h"
#include "geometry/layout/ShapedPiece.h"

#include <algorithm>
#include <utility>

// A text is split into paragraphs at its line breaks, each paragraph wrapped into lines when
// asked (LineWrapping), each line cut into pieces at safe seams (PieceSeams) and each piece
// shaped by Qt or taken from this thread's cache (ShapedPiece, PieceCache); the pieces are put
// end to end in the paragraph's direction and the lines aligned.

namespace morvex {
namespace {

bool isLineBreak(char16_t c)
{
    // Carriage return, line feed, U+2028 line separator and U+2029 paragraph separator all end a
    // paragraph.
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

void appendPiece(LaidLine& line, const ShapedPiece& piece, double x, int firstCharacter)
{
    for (const GlyphRun& run : piece.runs) {
        // A run continues across pieces while the face stays the same, so neighbouring runs in a
        // line never share a face.
        if (line.runs.empty() || line.runs.back().face != run.face)
            line.runs.push_back({run.face, run.faceId, {}});
        std::vector<LaidGlyph>& out = line.runs.back().glyphs;
        for (LaidGlyph g : run.glyphs) {
            // x + g.x alone when x is 0, so one-piece lines keep Qt's positions to the bit.
            g.x = x == 0.0 ? g.x : x + g.x;
            // Character indices in a piece start at the piece; adding the offset makes them
            // indices into the whole text.
            g.firstCharacter += firstCharacter;
            out.push_back(g);
        }
    }
}

// One visual line: `text` starts at `firstCharacter` of the whole text.
LaidLine layOutLine(QStringView text, int firstCharacter, Direction forced, int paragraphDirection, const LayoutContext& ctx)
{
    LaidLine line;
    line.firstCharacter = firstCharacter;
    line.characterCount = static_cast<int>(text.size());
    // No seams means a short line shaped as one piece, using the caller's direction (Auto when the
    // paragraph is not wrapped).
    const std::vector<int> seams = pieceSeams(text, paragraphDirection, ctx.letterSpacing);
    if (seams.empty()) {
        const ShapedPiece& piece = cachedPiece(text, ctx, forced);
        line.width = piece.width;
        appendPiece(line, piece, 0.0, firstCharacter);
        return line;
    }

    // Pieces of a cut line are shaped in the paragraph's direction, since seams only fall where
    // the strong characters on both sides run that way.
    const Direction direction = paragraphDirection < 0 ? Direction::RightToLeft : Direction::LeftToRight;
    struct Placed {
        ShapedPiece piece;
        int start;
    };
    std::vector<Placed> pieces;
    pieces.reserve(seams.size() + 1);
    int start = 0;
    for (std::size_t k = 0; k <= seams.size(); ++k) {
        ctx.checkCancelled();
        const int end = k < seams.size() ? seams[k] : static_cast<int>(text.size());
        // Each piece is stored by value because cachedPiece's reference lasts only until the next
        // call, which may evict it.
        pieces.push_back({cachedPiece(text.mid(start, end - start), ctx, direction), start});
        start = end;
    }
    double total = 0.0;
    // Every piece but the last adds its full advance; the last adds only its width, so trailing
    // spaces at the line's end are not counted. Advances 10 and 12 and a last width of 5 give 27.
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
        total += pieces[k].piece.advance;
    line.width = total + pieces.back().piece.width;
    // Pieces follow each other in the paragraph's direction.
    double x = paragraphDirection < 0 ? line.width : 0.0;
    for (const Placed& p : pieces) {
        const double advance = &p == &pieces.back() ? p.piece.width : p.piece.advance;
        if (paragraphDirection < 0)
            x -= advance;
        appendPiece(line, p.piece, x, firstCharacter + p.start);
        if (paragraphDirection >= 0)
            x += advance;
    }
    return line;
}

QString layoutKeyPrefix(const LayoutFaces& faces, double letterSpacing)
{
    // Letter spacing is printed to 17 significant digits, so distinct doubles give distinct
    // prefixes and never share cache entries.
    QString prefix = faces.font ? faces.font->key() : QStringLiteral("face:%1").arg(faceIdOf(faces.primary));
    prefix += QStringLiteral("|%1|").arg(letterSpacing, 0, 'g', 17);
    return prefix;
}

}  // namespace

void splitLines(QStringView text, std::vector<QStringView>& lines)
{
    lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBreak(c))
            continue;
        lines.push_back(text.mid(start, i - start));
        // CR followed by LF is one break. A lone CR or LF is a break of its own, and a trailing
        // break leaves an empty last paragraph.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The remainder is always pushed, so an empty text gives one empty paragraph.
    lines.push_back(text.mid(start));
}

ParagraphLayouter::ParagraphLayouter(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel)
    : m_sized(faces), m_ctx(std::make_unique<LayoutContext>())
{
    validateShape(shape, "layOutText");
    if (!faces.primary.isValid())
        throw GeometryError("layOutText: the primary face is not valid");

    LayoutContext& ctx = *m_ctx;
    ctx.cancel = cancel;
    ctx.letterSpacing = shape.letterSpacing;
    // The primary face is laid out at kOutlinePixelSize, and emScale below turns its pixel metrics
    // into em.
    if (m_sized.primary.pixelSize() != kOutlinePixelSize)
        m_sized.primary.setPixelSize(kOutlinePixelSize);
    ctx.faces = &m_sized;
    if (m_sized.font) {
        ctx.spacedFont = *m_sized.font;
        ctx.spacedFont.setPixelSize(static_cast<int>(kOutlinePixelSize));
        // Letter spacing in em is multiplied by the pixel size because QFont's absolute spacing is
        // in pixels.
        ctx.spacedFont.setLetterSpacing(QFont::AbsoluteSpacing, shape.letterSpacing * kOutlinePixelSize);
    }
    ctx.cacheKeyPrefix = layoutKeyPrefix(m_sized, shape.letterSpacing);

    const QRawFont& primary = m_sized.primary;
    const double emScale = 1.0 / primary.pixelSize();
    // The line height is ascent plus descent plus leading, converted to em and multiplied by the
    // line spacing factor.
    m_lineHeight = (primary.ascent() + primary.descent() + primary.leading()) * emScale * shape.lineSpacing;
    m_decoration = decorationOf(primary, emScale);
    m_wrapWidth = std::min(shape.wrapWidth, kMaxWrapWidth);
}

ParagraphLayouter::~ParagraphLayouter() = default;

const QString& ParagraphLayouter::cacheKeyPrefix() const
{
    return m_ctx->cacheKeyPrefix;
}

void ParagraphLayouter::layOut(QStringView paragraph, int offset, std::vector<LaidLine>& lines) const
{
    const LayoutContext& ctx = *m_ctx;
    ctx.checkCancelled();
    // The direction comes from the first strong character in the paragraph, and is left to right
    // when there is none.
    const int direction = paragraph.isRightToLeft() ? -1 : 1;
    // Unwrapped or empty paragraphs become a single line with Direction::Auto.
    if (m_wrapWidth <= 0.0 || paragraph.isEmpty()) {
        lines.push_back(layOutLine(paragraph, offset, Direction::Auto, direction, ctx));
        return;
    }
    const Direction forced = direction < 0 ? Direction::RightToLeft : Direction::LeftToRight;
    // Wrapped lines are shaped in the paragraph's direction, so every line of the paragraph is
    // reordered the same way.
    for (const auto& [start, length] : wrapParagraph(paragraph, forced, m_wrapWidth, ctx)) {
        ctx.checkCancelled();
        lines.push_back(layOutLine(paragraph.mid(start, length), offset + start, forced, direction, ctx));
    }
}

double placeLines(std::vector<LaidLine>& lines, double lineHeight, TextAlignment alignment)
{
    double blockWidth = 0.0;
    for (const LaidLine& line : lines)
        blockWidth = std::max(blockWidth, line.width);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LaidLine& line = lines[i];
        // Baselines step down one line height per line: the third line sits at -2 × lineHeight.
        line.baseline = -static_cast<double>(i) * lineHeight;
        line.x = 0.0;
        // With a block width of 10, a line of width 6 starts at 2 when centred and at 4 when
        // aligned right.
        if (alignment == TextAlignment::Center)
            line.x = 0.5 * (blockWidth - line.width);
        else if (alignment == TextAlignment::Right)
            line.x = blockWidth - line.width;
    }
    return blockWidth;
}

TextLayout layOutText(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel)
{
    const ParagraphLayouter layouter(shape, faces, cancel);
    TextLayout layout;
    layout.lineHeight = layouter.lineHeight();
    layout.decoration = layouter.decoration();
    std::vector<QStringView> paragraphs;
    splitLines(shape.text, paragraphs);
    for (QStringView paragraph : paragraphs)
        layouter.layOut(paragraph, static_cast<int>(paragraph.data() - shape.text.constData()), layout.lines);
    placeLines(layout.lines, layout.lineHeight, shape.alignment);
    return layout;
}

}  // namespace morvex
