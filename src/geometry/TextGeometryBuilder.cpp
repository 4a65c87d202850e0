#include "geometry/TextGeometryBuilder.h"

#include "geometry/GeometryError.h"
#include "geometry/assembly/GeometryAssembler.h"
#include "geometry/assembly/ParagraphCache.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/cache/GlyphMeshCache.h"
#include "geometry/layout/FontResolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

// A text is built a paragraph at a time: each paragraph is laid out and its lines placed once,
// and kept (ParagraphCache) with where they were placed. A build takes the paragraphs that are
// still where they were as they are, and places the others again: a letter typed re-lays out
// and re-places its paragraph only, while a new line moves the paragraphs below it, and a change
// of the widest line moves every line of a centred or right-aligned text (a glyph's offset is
// put on the grid with its line's position, so a moved line is rounded anew). Where glyphs of two
// lines come close enough to touch (tight line spacing, tall marks), the whole text is grouped
// at once instead, as such glyphs must merge; both ways give the same placements for lines
// that do not touch.

namespace morvex {
namespace {

// Lines whose outlines are at least this far apart can share no cluster.
constexpr double kLineClearance = 1.0 / 256.0;

QString number(double v)
{
    return QString::number(v, 'g', 17);
}

// Everything of the shape, beyond the faces and letter spacing of the layout's own prefix,
// that changes a paragraph's lines or placements; line spacing and alignment only move lines,
// which a cached paragraph records.
QString paragraphKeyPrefix(const TextShape& shape, const ParagraphLayouter& layouter)
{
    const ExtrusionProfile profile = shape.extrusionProfile();
    QString prefix = layouter.cacheKeyPrefix();
    prefix += QStringLiteral("w%1|q%2|p%3,%4,%5,%6,%7|%8%9|")
                  .arg(number(std::min(shape.wrapWidth, kMaxWrapWidth)))
                  .arg(shape.quality)
                  .arg(number(profile.depth), number(profile.bevelSize), number(profile.bevelDepth))
                  .arg(profile.bevelSegments)
                  .arg(number(profile.smoothAngleDegrees))
                  .arg(shape.font.underline ? u'u' : u'-')
                  .arg(shape.font.strikethrough ? u's' : u'-');
    prefix += shape.monochrome ? QStringLiteral("m|") : QStringLiteral("c%1|").arg(shape.palette);
    const LineDecoration& bars = layouter.decoration();
    if (shape.font.underline)
        prefix += QStringLiteral("%1,%2|").arg(number(bars.underlineCentre), number(bars.underlineThickness));
    if (shape.font.strikethrough)
        prefix += QStringLiteral("%1,%2|").arg(number(bars.strikeCentre), number(bars.strikeThickness));
    return prefix;
}

bool hasSkips(const PlacedParagraph& paragraph)
{
    return std::any_of(paragraph.lines.begin(), paragraph.lines.end(),
                       [](const PlacedLine& line) { return !line.skippedCharacters.empty(); });
}

// Grows the bounds by a line's: min and max are exact, so this is what adding each placement's
// bounds one by one gives.
void addBounds(TextGeometry& geometry, const PlacedLine& line)
{
    if (!line.placements.empty())
        growBounds(geometry.boundsMin, geometry.boundsMax, line.boundsMin, line.boundsMax);
}

void appendBits(QString& key, double v)
{
    char16_t units[sizeof v / sizeof(char16_t)];
    std::memcpy(units, &v, sizeof v);
    key.append(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(std::size(units)));
}

// One paragraph of this build: found by its text (which gives its lines' widths) and by where
// it now is (which gives its placements), or laid out and placed now.
struct Paragraph {
    QStringView text;
    QString key;              // the text and the shape's settings
    PlacedParagraphPtr known; // placed before, maybe elsewhere
    std::vector<LaidLine> laid;
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
};

TextGeometry buildWith(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel,
                       GlyphFailures failures)
{
    const auto checkCancelled = [&] {
        if (cancel.requested())
            throw BuildCancelledError("buildTextGeometry: cancelled");
    };
    const ParagraphLayouter layouter(shape, faces, cancel);
    const QString keyPrefix = paragraphKeyPrefix(shape, layouter);
    ParagraphCache& cache = ParagraphCache::shared();

    std::vector<QStringView> texts;
    splitLines(shape.text, texts);
    std::vector<Paragraph> paragraphs(texts.size());
    std::vector<LaidLine> lines;  // x, baseline and width of every line; no glyphs
    PlacedParagraphPtr emptyParagraph;
    for (std::size_t p = 0; p < texts.size(); ++p) {
        checkCancelled();
        Paragraph& paragraph = paragraphs[p];
        paragraph.text = texts[p];
        if (texts[p].isEmpty() && emptyParagraph) {
            // An empty line draws nothing wherever it is: one placing serves them all.
            paragraph.known = emptyParagraph;
            paragraph.firstLine = lines.size();
            for (const PlacedLine& line : emptyParagraph->lines)
                lines.push_back(LaidLine{{}, 0.0, 0.0, line.width, 0, 0});
            paragraph.lineCount = lines.size() - paragraph.firstLine;
            continue;
        }
        paragraph.key.reserve(keyPrefix.size() + texts[p].size() + 16);
        paragraph.key += keyPrefix;
        paragraph.key += texts[p];
        paragraph.known = cache.find(paragraph.key);
        paragraph.firstLine = lines.size();
        if (paragraph.known) {
            for (const PlacedLine& line : paragraph.known->lines)
                lines.push_back(LaidLine{{}, 0.0, 0.0, line.width, 0, 0});
        } else {
            layouter.layOut(paragraph.text, 0, paragraph.laid);
            for (const LaidLine& line : paragraph.laid)
                lines.push_back(LaidLine{{}, 0.0, 0.0, line.width, 0, 0});
        }
        paragraph.lineCount = lines.size() - paragraph.firstLine;
        if (texts[p].isEmpty() && paragraph.known && paragraph.known->placementCount == 0)
            emptyParagraph = paragraph.known;
    }
    const double blockWidth = placeLines(lines, layouter.lineHeight(), shape.alignment);

    // A paragraph placed before where it is now is taken as it was; the others are placed.
    // Its first line's number, the line height, the alignment and the widest line's width say
    // where each of its lines is, as its text gives their widths.
    std::vector<PlacedParagraphPtr> placed(paragraphs.size());
    // Paragraphs placed now and not kept (glyphs left out, or too large for the cache): their
    // placements are moved into the geometry rather than copied.
    std::vector<std::shared_ptr<PlacedParagraph>> unkept(paragraphs.size());
    LineAssembler assembler(shape, layouter.decoration(), cancel, failures);
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        checkCancelled();
        Paragraph& paragraph = paragraphs[p];
        if (paragraph.text.isEmpty() && paragraph.known && paragraph.known == emptyParagraph) {
            placed[p] = emptyParagraph;
            continue;
        }
        QString spotKey = paragraph.key;
        spotKey += u'@';
        spotKey += QString::number(paragraph.firstLine);
        spotKey += QChar(u'0' + static_cast<int>(shape.alignment));
        appendBits(spotKey, layouter.lineHeight());
        appendBits(spotKey, shape.alignment == TextAlignment::Left ? 0.0 : blockWidth);
        if ((placed[p] = cache.find(spotKey)))
            continue;
        if (paragraph.laid.empty())
            layouter.layOut(paragraph.text, 0, paragraph.laid);
        auto fresh = std::make_shared<PlacedParagraph>();
        fresh->lines.reserve(paragraph.lineCount);
        for (std::size_t k = 0; k < paragraph.lineCount; ++k) {
            LaidLine& line = paragraph.laid[k];
            line.x = lines[paragraph.firstLine + k].x;
            line.baseline = lines[paragraph.firstLine + k].baseline;
            fresh->lines.push_back(assembler.assemble(paragraph.text, line));
            fresh->placementCount += fresh->lines.back().placements.size();
        }
        // A paragraph with glyphs left out is built again next time, and says so again.
        fresh->noteMeshes();
        if (!hasSkips(*fresh) && cache.admits(*fresh)) {
            cache.insert(paragraph.key, fresh);
            cache.insert(spotKey, fresh);
        } else {
            unkept[p] = fresh;
        }
        placed[p] = std::move(fresh);
    }

    // Glyphs of two lines that come close may have to merge into one solid: then the whole
    // text is grouped at once.
    double lowestAbove = std::numeric_limits<double>::infinity();
    std::size_t placementCount = 0;
    for (const PlacedParagraphPtr& paragraph : placed) {
        placementCount += paragraph->placementCount;
        for (const PlacedLine& line : paragraph->lines) {
            if (line.bottom > line.top)
                continue;  // draws nothing
            if (line.top + kLineClearance >= lowestAbove)
                return assembleTextGeometry(shape, layOutText(shape, faces, cancel), cancel, failures);
            lowestAbove = std::min(lowestAbove, line.bottom);
        }
    }

    TextGeometry geometry;
    if (!(placed.size() == 1 && unkept[0]))
        geometry.placements.reserve(placementCount);
    for (std::size_t p = 0; p < placed.size(); ++p) {
        checkCancelled();
        const int start = static_cast<int>(paragraphs[p].text.data() - shape.text.constData());
        if (unkept[p] && start == 0) {
            for (PlacedLine& line : unkept[p]->lines) {
                addBounds(geometry, line);
                if (geometry.placements.empty())
                    geometry.placements = std::move(line.placements);  // its buffer, not a second one
                else
                    std::move(line.placements.begin(), line.placements.end(), std::back_inserter(geometry.placements));
                geometry.skippedCharacters.insert(geometry.skippedCharacters.end(), line.skippedCharacters.begin(),
                                                  line.skippedCharacters.end());
            }
            continue;
        }
        for (const PlacedLine& line : placed[p]->lines) {
            for (const GlyphPlacement& from : line.placements) {
                GlyphPlacement placement = from;
                placement.firstCharacter += start;
                if (from.characters && start != 0) {
                    auto characters = std::make_shared<std::vector<ClusterCharacter>>(*from.characters);
                    for (ClusterCharacter& c : *characters)
                        c.firstCharacter += start;
                    placement.characters = std::move(characters);
                }
                geometry.placements.push_back(std::move(placement));
            }
            addBounds(geometry, line);
            for (int skipped : line.skippedCharacters)
                geometry.skippedCharacters.push_back(start + skipped);
        }
    }
    return geometry;
}

}  // namespace

TextGeometry buildTextGeometry(const TextShape& shape, const BuildCancel& cancel, GlyphFailures failures)
{
    validateShape(shape, "buildTextGeometry");
    registerThreadCleanup();
    const ResolvedFont& resolved = resolvedFont(shape.font);
    return buildWith(shape, LayoutFaces{resolved.rawFont, resolved.layoutFont}, cancel, failures);
}

TextGeometry buildTextGeometry(const TextShape& shape, const QRawFont& face, const BuildCancel& cancel,
                               GlyphFailures failures)
{
    validateShape(shape, "buildTextGeometry");
    if (!face.isValid())
        throw GeometryError("buildTextGeometry: the face given for \"" + shape.text.left(40).toStdString() +
                            "\" is not valid");
    registerThreadCleanup();
    return buildWith(shape, LayoutFaces{face, std::nullopt}, cancel, failures);
}

void clearTextCaches()
{
    GlyphMeshCache::shared().clear();
    ParagraphCache::shared().clear();
    clearThreadTextCaches();
}

}  // namespace morvex
