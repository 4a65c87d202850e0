#include "geometry/TextGeometryBuilder.h"

#include "geometry/GeometryError.h"
#include "geometry/assembly/GeometryAssembler.h"
#include "geometry/assembly/ParagraphCache.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FontResolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A text is built a paragraph at a time: each paragraph is laid out and its lines placed at
// their own origins once, and kept (ParagraphCache); a build then only moves each line to
// where it now is. An edit re-lays out the paragraph it changed, and the rest costs a copy of
// their placements. Where lines come so close that glyphs of two lines could touch (tight
// line spacing, tall marks), the whole text is grouped at once instead, as glyphs of
// different lines may then merge; both ways give the same placements for lines that do not
// touch.

namespace morvex {
namespace {

// Lines whose outlines are at least this far apart can share no cluster.
constexpr double kLineClearance = 1.0 / 256.0;

QString number(double v)
{
    return QString::number(v, 'g', 17);
}

// Everything of the shape, beyond the faces and letter spacing of the layout's own prefix,
// that changes a paragraph's lines or placements; line spacing and alignment only move lines.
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
    const LineDecoration& bars = layouter.decoration();
    if (shape.font.underline)
        prefix += QStringLiteral("%1,%2|").arg(number(bars.underlineCentre), number(bars.underlineThickness));
    if (shape.font.strikethrough)
        prefix += QStringLiteral("%1,%2|").arg(number(bars.strikeCentre), number(bars.strikeThickness));
    return prefix;
}

PlacedParagraphPtr placeParagraph(const TextShape& shape, QStringView paragraph, const ParagraphLayouter& layouter,
                                  const BuildCancel& cancel, GlyphFailures failures, std::vector<LaidLine>& lines)
{
    lines.clear();
    layouter.layOut(paragraph, 0, lines);
    auto placed = std::make_shared<PlacedParagraph>();
    placed->lines.reserve(lines.size());
    for (const LaidLine& line : lines) {
        placed->lines.push_back(assembleLine(shape, paragraph, line, layouter.decoration(), cancel, failures));
        placed->placementCount += placed->lines.back().placements.size();
    }
    return placed;
}

bool hasSkips(const PlacedParagraph& paragraph)
{
    return std::any_of(paragraph.lines.begin(), paragraph.lines.end(),
                       [](const PlacedLine& line) { return !line.skippedCharacters.empty(); });
}

void addPlacement(TextGeometry& geometry, GlyphPlacement placement)
{
    const TextMesh& mesh = placement.mesh->mesh;
    const QVector3D offset(static_cast<float>(placement.dx), static_cast<float>(placement.dy), 0.0f);
    const QVector3D lo = mesh.boundsMin + offset;
    const QVector3D hi = mesh.boundsMax + offset;
    if (geometry.empty()) {
        geometry.boundsMin = lo;
        geometry.boundsMax = hi;
    } else {
        geometry.boundsMin = QVector3D(std::min(geometry.boundsMin.x(), lo.x()), std::min(geometry.boundsMin.y(), lo.y()),
                                       std::min(geometry.boundsMin.z(), lo.z()));
        geometry.boundsMax = QVector3D(std::max(geometry.boundsMax.x(), hi.x()), std::max(geometry.boundsMax.y(), hi.y()),
                                       std::max(geometry.boundsMax.z(), hi.z()));
    }
    geometry.placements.push_back(std::move(placement));
}

TextGeometry buildWith(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel,
                       GlyphFailures failures)
{
    const ParagraphLayouter layouter(shape, faces, cancel);
    const QString keyPrefix = paragraphKeyPrefix(shape, layouter);
    ParagraphCache& cache = ParagraphCache::shared();

    std::vector<QStringView> texts;
    splitLines(shape.text, texts);
    std::vector<PlacedParagraphPtr> paragraphs(texts.size());
    std::vector<LaidLine> scratch;
    QString key;
    std::size_t lineCount = 0;
    std::size_t placementCount = 0;
    for (std::size_t p = 0; p < texts.size(); ++p) {
        if (cancel.requested())
            throw BuildCancelledError("buildTextGeometry: cancelled");
        key.clear();
        key.reserve(keyPrefix.size() + texts[p].size());
        key += keyPrefix;
        key += texts[p];
        PlacedParagraphPtr placed = cache.find(key);
        if (!placed) {
            placed = placeParagraph(shape, texts[p], layouter, cancel, failures, scratch);
            // A paragraph with glyphs left out is built again next time, and says so again.
            if (!hasSkips(*placed))
                cache.insert(key, placed);
        }
        lineCount += placed->lines.size();
        placementCount += placed->placementCount;
        paragraphs[p] = std::move(placed);
    }

    // Where each line now is, as placeLines puts it.
    double blockWidth = 0.0;
    for (const PlacedParagraphPtr& paragraph : paragraphs) {
        for (const PlacedLine& line : paragraph->lines)
            blockWidth = std::max(blockWidth, line.width);
    }
    std::vector<Point2> origins;
    origins.reserve(lineCount);
    double lowestAbove = std::numeric_limits<double>::infinity();
    bool apart = true;
    for (const PlacedParagraphPtr& paragraph : paragraphs) {
        for (const PlacedLine& line : paragraph->lines) {
            LaidLine laid;
            laid.width = line.width;
            laid.baseline = -static_cast<double>(origins.size()) * layouter.lineHeight();
            if (shape.alignment == TextAlignment::Center)
                laid.x = 0.5 * (blockWidth - line.width);
            else if (shape.alignment == TextAlignment::Right)
                laid.x = blockWidth - line.width;
            const Point2 origin = lineOrigin(laid);
            origins.push_back(origin);
            if (line.bottom > line.top)
                continue;  // draws nothing
            if (origin.y + line.top + kLineClearance >= lowestAbove)
                apart = false;
            lowestAbove = std::min(lowestAbove, origin.y + line.bottom);
        }
    }
    if (!apart)
        return assembleTextGeometry(shape, layOutText(shape, faces, cancel), cancel, failures);

    TextGeometry geometry;
    geometry.placements.reserve(placementCount);
    std::size_t lineIndex = 0;
    for (std::size_t p = 0; p < texts.size(); ++p) {
        if (cancel.requested())
            throw BuildCancelledError("buildTextGeometry: cancelled");
        const int start = static_cast<int>(texts[p].data() - shape.text.constData());
        for (const PlacedLine& line : paragraphs[p]->lines) {
            const Point2 origin = origins[lineIndex++];
            for (const GlyphPlacement& from : line.placements) {
                GlyphPlacement placement = from;
                placement.dx = origin.x + from.dx;
                placement.dy = origin.y + from.dy;
                placement.firstCharacter += start;
                if (from.characters && start != 0) {
                    auto characters = std::make_shared<std::vector<ClusterCharacter>>(*from.characters);
                    for (ClusterCharacter& c : *characters)
                        c.firstCharacter += start;
                    placement.characters = std::move(characters);
                }
                addPlacement(geometry, std::move(placement));
            }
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

}  // namespace morvex
