#include "geometry/layout/TextLayouter.h"

#include "geometry/layout/FontResolver.h"
#include "geometry/GeometryError.h"
#include "geometry/GeometryLog.h"

#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

// Why long lines are laid out in pieces: QTextLine::glyphRuns(from, length), the public way to
// learn which glyphs draw which characters, costs time in proportion to the whole line, so asking
// it once per character is quadratic; and Qt's 26.6 fixed-point positions overflow past about
// 33,000 em at the outline pixel size. Pieces end before a space whose neighbouring strong
// characters run in the paragraph's direction, so bidi reordering never crosses a seam; where to
// end is chosen by the text around the space, so an edit moves only the seams near it and the
// other pieces come from the cache. Short lines are one piece, laid out exactly as a whole line.

namespace morvex {
namespace {

constexpr int kMinPiece = 64;            // lines shorter than two of these are never split
constexpr int kPreferredPiece = 256;     // past this, the next safe space ends the piece
// Past this, any space or character boundary ends the piece. Qt finds a piece's glyphs for
// each character cluster from the piece's start, so a piece costs the square of its length.
constexpr int kMaxPiece = 1024;
constexpr int kMaxClusterPiece = 4096;   // a piece may grow to this to keep a cluster whole
constexpr int kMaxWrapPiece = 16384;     // wrapped paragraphs longer than this break at a seam too
constexpr double kUnboundedLinePx = 1.0e7;
constexpr std::size_t kCacheGlyphBudget = 1u << 19;  // per thread, about 16 MB
constexpr char16_t kBoxCharacter = 0xFFFF;           // a noncharacter: every face draws it as its box

enum class Direction { Auto, LeftToRight, RightToLeft };

// Reads a big-endian 16-bit value from an sfnt table; 0 when the table is too short.
int readInt16(const QByteArray& table, int offset)
{
    if (table.size() < offset + 2)
        return 0;
    const auto hi = static_cast<unsigned char>(table[offset]);
    const auto lo = static_cast<unsigned char>(table[offset + 1]);
    return static_cast<std::int16_t>((hi << 8) | lo);
}

LineDecoration decorationOf(const QRawFont& font, double emScale)
{
    LineDecoration d;
    const double fallbackThickness = 0.05;
    d.underlineThickness = font.lineThickness() > 0.0 ? font.lineThickness() * emScale : fallbackThickness;
    d.underlineCentre = -font.underlinePosition() * emScale;

    // OS/2 yStrikeoutSize (offset 26) and yStrikeoutPosition (offset 28, top of the bar) in font units.
    const QByteArray os2 = font.fontTable("OS/2");
    const double unitScale = 1.0 / font.unitsPerEm();
    const int strikeSize = readInt16(os2, 26);
    const int strikeTop = readInt16(os2, 28);
    if (strikeSize > 0 && strikeTop > 0) {
        d.strikeThickness = strikeSize * unitScale;
        d.strikeCentre = strikeTop * unitScale - 0.5 * d.strikeThickness;
    } else {
        d.strikeThickness = d.underlineThickness;
        d.strikeCentre = 0.5 * font.xHeight() * emScale;
    }
    return d;
}

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

// Characters Qt would turn into nothing, a replacement glyph or a line break of its own: each
// becomes one UTF-16 unit that every face draws as its box, so indices stay put.
bool drawnAsBox(char16_t c, bool loneSurrogate)
{
    if (loneSurrogate)
        return true;
    if (c == u'\t')
        return false;  // a tab is white space, as in any text
    return QChar::category(static_cast<char32_t>(c)) == QChar::Other_Control || c == 0xFFFC;
}

QString sanitize(QStringView text)
{
    QString out = text.toString();
    char16_t* data = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        bool lone = false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
                ++i;
                continue;
            }
            lone = true;
        } else if (QChar::isLowSurrogate(c)) {
            lone = true;
        }
        if (drawnAsBox(c, lone))
            data[i] = kBoxCharacter;
    }
    return out;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    return c;
}

void reportBox(QStringView original, QStringView sanitized, qsizetype i)
{
    const char32_t cp = codePointAt(original, i);
    if (sanitized[i].unicode() == kBoxCharacter && cp != kBoxCharacter)
        reportBoxedCharacter(cp, "it is a control character, an unpaired surrogate or an object mark, not a drawable character");
    else if (QChar::category(cp) == QChar::Other_NotAssigned)
        reportBoxedCharacter(cp, "it is not an assigned character");
    else
        reportBoxedCharacter(cp, "no installed font has it");
}

// A laid-out piece of one line: glyphs with characters counted from the piece's start and x
// from its left end.
struct ShapedPiece {
    std::vector<GlyphRun> runs;
    double width = 0.0;    // of the text, without trailing spaces
    double advance = 0.0;  // to where the next piece starts
    std::size_t glyphCount = 0;
};

struct GlyphRef {
    std::uint32_t run = 0;
    std::uint32_t index = 0;
};

bool sameGlyph(const GlyphRun& runA, const LaidGlyph& a, const GlyphRun& runB, const LaidGlyph& b)
{
    return a.glyph == b.glyph && a.x == b.x && a.y == b.y && runA.face == runB.face;
}

// Shared settings of one build.
struct LayoutContext {
    const LayoutFaces* faces = nullptr;
    QFont spacedFont;               // faces->font with the letter spacing, when set
    double letterSpacing = 0.0;     // em
    double emScale = 1.0 / kOutlinePixelSize;
    QString cacheKeyPrefix;
    const std::atomic<bool>* cancel = nullptr;

    void checkCancelled() const
    {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw BuildCancelledError("layOutText: cancelled");
    }
};

void setUpLayout(QTextLayout& layout, const LayoutContext& ctx, QTextOption::WrapMode wrap, Direction direction)
{
    if (ctx.faces->font)
        layout.setFont(ctx.spacedFont);
    else
        layout.setRawFont(ctx.faces->primary);
    QTextOption option;
    option.setWrapMode(wrap);
    // Absolute left: a right-to-left line starts at x = 0 too; the alignment is applied later.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    if (direction != Direction::Auto)
        option.setTextDirection(direction == Direction::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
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

// Laid-out pieces of this thread's recent lines, least recently used dropped first.
class PieceCache {
public:
    const ShapedPiece* find(const QString& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return &found->second->second;
    }

    const ShapedPiece& insert(const QString& key, ShapedPiece piece)
    {
        m_glyphs += piece.glyphCount + 1;
        m_entries.emplace_front(key, std::move(piece));
        m_index[key] = m_entries.begin();
        while (m_glyphs > kCacheGlyphBudget && m_entries.size() > 1) {
            m_glyphs -= m_entries.back().second.glyphCount + 1;
            m_index.erase(m_entries.back().first);
            m_entries.pop_back();
        }
        return m_entries.front().second;
    }

    void clear()
    {
        m_index.clear();
        m_entries.clear();
        m_glyphs = 0;
    }

private:
    std::list<std::pair<QString, ShapedPiece>> m_entries;
    std::unordered_map<QString, std::list<std::pair<QString, ShapedPiece>>::iterator> m_index;
    std::size_t m_glyphs = 0;
};

// Threads Qt adopted report their end after their thread_local objects are gone; the flag,
// which has no destructor, outlives them and says so.
thread_local bool t_pieceCacheGone = false;

struct PieceCacheHolder {
    PieceCache cache;
    ~PieceCacheHolder() { t_pieceCacheGone = true; }
};

PieceCache& pieceCache()
{
    thread_local PieceCacheHolder holder;
    return holder.cache;
}

const ShapedPiece& cachedPiece(QStringView text, const LayoutContext& ctx, Direction direction)
{
    QString key;
    key.reserve(ctx.cacheKeyPrefix.size() + text.size() + 1);
    key += ctx.cacheKeyPrefix;
    key += QChar(u'0' + static_cast<int>(direction));
    key += text;
    PieceCache& cache = pieceCache();
    if (const ShapedPiece* hit = cache.find(key))
        return *hit;
    return cache.insert(key, shapePiece(text, ctx, direction));
}

// Strong direction of a code point: +1 left-to-right, -1 right-to-left, 0 neither.
int strongDirection(char32_t cp)
{
    switch (QChar::direction(cp)) {
    case QChar::DirL: return 1;
    case QChar::DirR:
    case QChar::DirAL: return -1;
    default: return 0;
    }
}

bool isExplicitBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Where a line is cut into pieces: the start of each piece after the first.
std::vector<int> pieceSeams(QStringView line, int paragraphDirection, double letterSpacing)
{
    std::vector<int> seams;
    const int n = static_cast<int>(line.size());
    if (n < 2 * kMinPiece)
        return seams;
    // Very wide letters make pieces short enough for Qt's coordinates.
    const int maxPiece = std::clamp(static_cast<int>(16000.0 / (4.0 + std::abs(letterSpacing))), kMinPiece, kMaxPiece);
    const bool bidiSafe = std::none_of(line.begin(), line.end(), [](QChar c) { return isExplicitBidiControl(c.unicode()); });

    // Strong direction before each position and from each position on.
    std::vector<signed char> before(static_cast<std::size_t>(n) + 1, 0);
    std::vector<signed char> after(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const int d = strongDirection(line[i].unicode());
        before[i + 1] = static_cast<signed char>(d != 0 ? d : before[i]);
    }
    for (int i = n - 1; i >= 0; --i) {
        const int d = strongDirection(line[i].unicode());
        after[i] = static_cast<signed char>(d != 0 ? d : after[i + 1]);
    }

    int start = 0;
    std::uint32_t hash = 0;
    int lastSpace = -1;
    for (int i = 1; i < n; ++i) {
        hash = hash * 31u + line[i - 1].unicode();
        const bool space = line[i].isSpace() && line[i] != u'\t';
        const int length = i - start;
        if (space)
            lastSpace = i;
        bool cut = false;
        if (space && bidiSafe && length >= kMinPiece && n - i >= kMinPiece && before[i] == paragraphDirection &&
            after[i] == paragraphDirection) {
            // Chosen by the letters before the space, so the same words give the same seams.
            cut = length >= kPreferredPiece || (hash & 3u) == 0;
        }
        if (!cut && length >= maxPiece) {
            // No safe space in reach: any space, else any character boundary.
            if (lastSpace > start) {
                i = lastSpace;
            } else {
                const auto inCluster = [&](int at) { return line[at].isLowSurrogate() || line[at].isMark(); };
                int at = i;
                while (at > start + 1 && inCluster(at))
                    --at;
                if (inCluster(at)) {
                    // One cluster as long as a piece (a letter under many marks): the piece
                    // grows to its end. A run of marks longer still has no boundary to keep;
                    // it is cut between code points, not stepped back through on every cut,
                    // which would make the line quadratic.
                    at = i;
                    while (at < n && inCluster(at) && at - start < kMaxClusterPiece)
                        ++at;
                    if (at == n)
                        break;
                    if (inCluster(at) && line[at].isLowSurrogate())
                        --at;
                }
                i = at;
            }
            cut = true;
        }
        if (cut) {
            seams.push_back(i);
            start = i;
            lastSpace = -1;
            hash = 0;
        }
        if (space)
            hash = 0;
    }
    return seams;
}

void appendPiece(LaidLine& line, const ShapedPiece& piece, double x, int firstCharacter)
{
    for (const GlyphRun& run : piece.runs) {
        if (line.runs.empty() || line.runs.back().face != run.face)
            line.runs.push_back({run.face, run.faceId, {}});
        std::vector<LaidGlyph>& out = line.runs.back().glyphs;
        for (LaidGlyph g : run.glyphs) {
            // x + g.x alone when x is 0, so one-piece lines keep Qt's positions to the bit.
            g.x = x == 0.0 ? g.x : x + g.x;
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
    const std::vector<int> seams = pieceSeams(text, paragraphDirection, ctx.letterSpacing);
    if (seams.empty()) {
        const ShapedPiece& piece = cachedPiece(text, ctx, forced);
        line.width = piece.width;
        appendPiece(line, piece, 0.0, firstCharacter);
        return line;
    }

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
        pieces.push_back({cachedPiece(text.mid(start, end - start), ctx, direction), start});
        start = end;
    }
    double total = 0.0;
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

// Start and length of each wrapped line of a paragraph, relative to the paragraph.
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

QString cacheKeyPrefix(const LayoutFaces& faces, double letterSpacing)
{
    QString prefix = faces.font ? faces.font->key() : QStringLiteral("face:%1").arg(faceIdOf(faces.primary));
    prefix += QStringLiteral("|%1|").arg(letterSpacing, 0, 'g', 17);
    return prefix;
}

}  // namespace

void validateShape(const TextShape& shape, const char* operation)
{
    const auto fail = [&](const std::string& what) { throw GeometryError(std::string(operation) + ": " + what); };
    if (shape.quality < 1 || shape.quality > 10)
        fail("quality must be in 1..10, got " + std::to_string(shape.quality));
    if (!std::isfinite(shape.extrusion) || shape.extrusion < 0.0)
        fail("extrusion must be finite and not negative, got " + std::to_string(shape.extrusion));
    if (!std::isfinite(shape.lineSpacing) || shape.lineSpacing < 0.0 || shape.lineSpacing > kMaxLineSpacing)
        fail("lineSpacing must be in 0.." + std::to_string(kMaxLineSpacing) + ", got " + std::to_string(shape.lineSpacing));
    if (!std::isfinite(shape.letterSpacing) || std::abs(shape.letterSpacing) > kMaxLetterSpacing)
        fail("letterSpacing must be within +-" + std::to_string(kMaxLetterSpacing) + " em, got " +
             std::to_string(shape.letterSpacing));
    if (!std::isfinite(shape.wrapWidth) || shape.wrapWidth < 0.0)
        fail("wrapWidth must be finite and not negative, got " + std::to_string(shape.wrapWidth));
    const ExtrusionProfile& p = shape.profile;
    if (!std::isfinite(p.bevelSize) || !std::isfinite(p.bevelDepth) || !std::isfinite(p.smoothAngleDegrees))
        fail("the bevel size, bevel depth and smooth angle must be finite");
    if (p.bevelSegments < 1 || p.bevelSegments > 64)
        fail("bevelSegments must be in 1..64, got " + std::to_string(p.bevelSegments));
    if (shape.text.size() > kMaxTextLength)
        fail("the text has " + std::to_string(shape.text.size()) + " UTF-16 units, more than the " +
             std::to_string(kMaxTextLength) + " accepted");
}

void splitLines(QStringView text, std::vector<QStringView>& lines)
{
    lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBreak(c))
            continue;
        lines.push_back(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines.push_back(text.mid(start));
}

TextLayout layOutText(const TextShape& shape, const LayoutFaces& faces, const std::atomic<bool>* cancel)
{
    validateShape(shape, "layOutText");
    if (!faces.primary.isValid())
        throw GeometryError("layOutText: the primary face is not valid");

    LayoutContext ctx;
    ctx.faces = &faces;
    ctx.cancel = cancel;
    ctx.letterSpacing = shape.letterSpacing;
    LayoutFaces sized = faces;
    if (sized.primary.pixelSize() != kOutlinePixelSize)
        sized.primary.setPixelSize(kOutlinePixelSize);
    ctx.faces = &sized;
    if (sized.font) {
        ctx.spacedFont = *sized.font;
        ctx.spacedFont.setPixelSize(static_cast<int>(kOutlinePixelSize));
        ctx.spacedFont.setLetterSpacing(QFont::AbsoluteSpacing, shape.letterSpacing * kOutlinePixelSize);
    }
    ctx.cacheKeyPrefix = cacheKeyPrefix(sized, shape.letterSpacing);

    const QRawFont& primary = sized.primary;
    TextLayout layout;
    const double emScale = 1.0 / primary.pixelSize();
    layout.lineHeight = (primary.ascent() + primary.descent() + primary.leading()) * emScale * shape.lineSpacing;
    layout.decoration = decorationOf(primary, emScale);

    std::vector<QStringView> paragraphs;
    splitLines(shape.text, paragraphs);
    const double wrapWidth = std::min(shape.wrapWidth, kMaxWrapWidth);
    for (QStringView paragraph : paragraphs) {
        ctx.checkCancelled();
        const int offset = static_cast<int>(paragraph.data() - shape.text.constData());
        const int direction = paragraph.isRightToLeft() ? -1 : 1;
        if (wrapWidth <= 0.0 || paragraph.isEmpty()) {
            layout.lines.push_back(layOutLine(paragraph, offset, Direction::Auto, direction, ctx));
            continue;
        }
        const Direction forced = direction < 0 ? Direction::RightToLeft : Direction::LeftToRight;
        for (const auto& [start, length] : wrapParagraph(paragraph, forced, wrapWidth, ctx)) {
            ctx.checkCancelled();
            layout.lines.push_back(layOutLine(paragraph.mid(start, length), offset + start, forced, direction, ctx));
        }
    }

    double blockWidth = 0.0;
    for (const LaidLine& line : layout.lines)
        blockWidth = std::max(blockWidth, line.width);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        LaidLine& line = layout.lines[i];
        line.baseline = -static_cast<double>(i) * layout.lineHeight;
        if (shape.alignment == TextAlignment::Center)
            line.x = 0.5 * (blockWidth - line.width);
        else if (shape.alignment == TextAlignment::Right)
            line.x = blockWidth - line.width;
    }
    return layout;
}

void clearLayoutCache()
{
    if (!t_pieceCacheGone)
        pieceCache().clear();
}

}  // namespace morvex
