#include "export/LimitEstimate.h"

#include "base/Limits.h"
#include "export/ExportError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/outline/ContourSet.h"
#include "geometry/outline/CurveFlattener.h"

#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace morvex {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// 8000000 as "8,000,000".
std::string grouped(unsigned long long n)
{
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// Triangles of one glyph's solid with `points` outline points in `contours` contours: both caps
// (a fill has about as many triangles as points, and two more per hole), the walls (two per
// outline edge) and each bevel step on the front and on the back (two per edge each).
// Glyphs built whole to learn what a bevel costs.
constexpr std::size_t kSampledGlyphs = 6;

std::size_t glyphTriangles(std::size_t points, std::size_t contours, const ExtrusionProfile& profile)
{
    const std::size_t caps = 2 * (points + 2 * contours);
    const std::size_t walls = 2 * points;
    const std::size_t bevels = profile.bevelled() ? 2 * 2 * points * static_cast<std::size_t>(profile.bevelSegments) : 0;
    return caps + walls + bevels;
}

}  // namespace

ExportEstimate estimateExport(const TextShape& shape, const TextLayout& layout, const QRawFont& primary)
{
    ExportEstimate estimate;
    for (const LaidLine& line : layout.lines)
        estimate.widthEm = std::max(estimate.widthEm, line.width);
    if (!layout.lines.empty() && primary.isValid() && primary.pixelSize() > 0.0) {
        const double em = 1.0 / primary.pixelSize();
        estimate.heightEm = static_cast<double>(layout.lines.size() - 1) * layout.lineHeight +
                            (primary.ascent() + primary.descent()) * em;
    }

    // Each distinct glyph is flattened once; a long text repeats a few hundred glyphs at most.
    const CurveFlattener flattener(flatteningTolerance(shape.quality));
    ExtrusionProfile flat = shape.extrusionProfile();
    flat.bevelSize = flat.bevelDepth = 0.0;
    struct Use {
        std::size_t count = 0;
        std::size_t flatTriangles = 0;
        QString characters;  // that draw it, for building it alone
    };
    std::unordered_map<std::uint64_t, Use> uses;
    ContourSet outline;
    for (const LaidLine& line : layout.lines) {
        for (const GlyphRun& run : line.runs) {
            for (const LaidGlyph& g : run.glyphs) {
                const std::uint64_t key = (static_cast<std::uint64_t>(run.faceId) << 32) | g.glyph;
                auto [it, added] = uses.try_emplace(key);
                if (added) {
                    outline.clear();
                    flattener.flattenPath(run.face.pathForGlyph(g.glyph), 1.0 / run.face.pixelSize(), outline);
                    it->second.flatTriangles = glyphTriangles(outline.points.size(), outline.contourCount(), flat);
                    it->second.characters = shape.text.mid(g.firstCharacter, g.characterCount);
                }
                ++it->second.count;
            }
        }
    }

    // Flat solids follow from their outlines within a few percent. Bevel rings add points of
    // their own at every corner, so bevelled solids are told by building the most used glyphs
    // (the build caches them for the export that follows) and scaling the rest by the largest
    // ratio those show.
    double ratio = 1.0;
    std::vector<std::pair<std::size_t, std::uint64_t>> byUse;
    if (shape.extrusionProfile().bevelled()) {
        byUse.reserve(uses.size());
        for (const auto& [key, use] : uses)
            byUse.emplace_back(use.count, key);
        std::sort(byUse.begin(), byUse.end(), std::greater<>());
        byUse.resize(std::min(byUse.size(), kSampledGlyphs));
        for (const auto& [count, key] : byUse) {
            Use& use = uses[key];
            TextShape alone = shape;
            alone.text = use.characters;
            alone.wrapWidth = 0.0;
            const std::size_t built = buildTextGeometry(alone).triangleCount();
            if (built > 0 && use.flatTriangles > 0)
                ratio = std::max(ratio, static_cast<double>(built) / static_cast<double>(use.flatTriangles));
            use.flatTriangles = 0;
            estimate.triangles += built * count;
        }
    }
    for (const auto& [key, use] : uses)
        estimate.triangles += static_cast<std::size_t>(static_cast<double>(use.flatTriangles) * ratio) * use.count;
    estimate.bytes = estimate.triangles * kExportBytesPerTriangle;
    return estimate;
}

void checkEstimate(const ExportEstimate& estimate, const TextShape& shape, double millimetresPerEm)
{
    const double width = estimate.widthEm * millimetresPerEm;
    const double height = estimate.heightEm * millimetresPerEm;
    const double depth = shape.extrusion * millimetresPerEm;
    if (width > kMaxObjectSizeMm || height > kMaxObjectSizeMm || depth > kMaxObjectSizeMm)
        throw ExportError("the text would be about " + text(QString::number(width, 'f', 0)) + " x " +
                          text(QString::number(height, 'f', 0)) + " x " + text(QString::number(depth, 'f', 0)) +
                          " mm; at most " + std::to_string(static_cast<int>(kMaxObjectSizeMm)) +
                          " mm along each side is allowed (lower the capital height or shorten the lines)");
    if (estimate.triangles > static_cast<std::size_t>(kMaxExportTriangles))
        throw ExportError("the text would need about " + grouped(estimate.triangles) + " triangles (about " +
                          text(QString::number(static_cast<double>(estimate.bytes) / 1e9, 'f', 1)) + " GB to build); at most " +
                          grouped(static_cast<unsigned long long>(kMaxExportTriangles)) +
                          " are written to one file (lower the quality or the bevel segments, or shorten the text)");
}

QStringList facesUsed(const TextLayout& layout, const QRawFont& primary)
{
    QStringList faces;
    for (const LaidLine& line : layout.lines) {
        for (const GlyphRun& run : line.runs) {
            if (run.glyphs.empty())
                continue;
            const QString name = faceNameOf(run.face);
            if (!faces.contains(name))
                faces << name;
        }
    }
    // The primary face leads when it drew anything; when it drew nothing it is still the one named.
    const qsizetype at = faces.indexOf(faceNameOf(primary));
    if (at > 0)
        faces.move(at, 0);
    if (faces.isEmpty())
        faces << faceNameOf(primary);
    return faces;
}

}  // namespace morvex
