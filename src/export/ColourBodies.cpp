/*
 * Names the colour layers of a mesh and cuts one run of its indices into a compact mesh of its
 * own.
 */
#include "export/ColourBodies.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace morvex {

QString colourName(std::uint32_t rgba)
{
    const QColor c = QColor::fromRgba(rgba);
    // Each channel becomes two lowercase hex digits padded with '0', so 0xffff0000 gives
    // "colour-ff0000".
    QString name = QStringLiteral("colour-%1%2%3")
                       .arg(c.red(), 2, 16, QLatin1Char('0'))
                       .arg(c.green(), 2, 16, QLatin1Char('0'))
                       .arg(c.blue(), 2, 16, QLatin1Char('0'));
    if (c.alpha() != 255)
        name += QStringLiteral("%1").arg(c.alpha(), 2, 16, QLatin1Char('0'));
    return name;
}

QColor colourOf(const ColourSpan& span)
{
    return QColor::fromRgba(span.rgba);
}

TextMesh subMesh(const TextMesh& mesh, std::size_t first, std::size_t end, std::size_t faceEnd)
{
    constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
    TextMesh out;
    // Maps each old vertex index to its new one. kUnused marks a vertex not yet copied, so each
    // vertex in use is copied once, in order of first use.
    std::vector<std::uint32_t> renumbered(mesh.vertices.size(), kUnused);
    // end is clamped to the index count; when first is at or past end, the result has no indices.
    end = std::min(end, mesh.indices.size());
    out.indices.reserve(end > first ? end - first : 0);
    for (std::size_t k = first; k < end; ++k) {
        std::uint32_t& to = renumbered[mesh.indices[k]];
        if (to == kUnused) {
            to = static_cast<std::uint32_t>(out.vertices.size());
            out.vertices.push_back(mesh.vertices[mesh.indices[k]]);
        }
        out.indices.push_back(to);
    }
    // faceEnd is clamped into [first, max(first, end)]. With first 30 and end 90, faceEnd 60 gives
    // 30 caps and faceEnd 10 gives 0.
    out.faceIndexCount = std::clamp(faceEnd, first, std::max(first, end)) - first;
    // A mesh with no vertices keeps its default bounds.
    if (!out.vertices.empty())
        vertexBounds(out.vertices, out.boundsMin, out.boundsMax);
    return out;
}

}  // namespace morvex
