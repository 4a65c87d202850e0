/*
 * Sums sizes over a TextGeometry's placements and flattens them into one TextMesh. Vertices are
 * copied in placement order with each placement's offset added. placeIndices then lays the indices
 * out in three regions: the cap indices of placements without their own colour, then their side
 * indices, then one contiguous run per distinct own colour, which colourSpans describes.
 * faceIndexCount counts only the uncoloured caps.
 */
#include "geometry/TextGeometry.h"

#include <algorithm>

namespace morvex {

std::size_t GlyphMesh::byteSize() const
{
    // Counts capacity rather than size, so it reflects the memory held, plus the struct itself.
    return sizeof(GlyphMesh) + mesh.vertices.capacity() * sizeof(MeshVertex) +
           mesh.indices.capacity() * sizeof(std::uint32_t);
}

void growBounds(QVector3D& boundsMin, QVector3D& boundsMax, const QVector3D& lo, const QVector3D& hi)
{
    // An empty running box (min.x > max.x) is replaced outright rather than merged.
    if (boundsMin.x() > boundsMax.x()) {
        boundsMin = lo;
        boundsMax = hi;
        return;
    }
    boundsMin = QVector3D(std::min(boundsMin.x(), lo.x()), std::min(boundsMin.y(), lo.y()), std::min(boundsMin.z(), lo.z()));
    boundsMax = QVector3D(std::max(boundsMax.x(), hi.x()), std::max(boundsMax.y(), hi.y()), std::max(boundsMax.z(), hi.z()));
}

void placeIndices(const std::vector<GlyphPlacement>& placements, const std::vector<std::uint32_t>& bases,
                  TextMesh& out)
{
    std::size_t indexTotal = 0;
    std::size_t faceTotal = 0;
    std::size_t ownTotal = 0;
    // The distinct colours of their own, in order of first use, and how many indices each has.
    std::vector<ColourSpan> spans;
    for (const GlyphPlacement& p : placements) {
        const TextMesh& m = p.mesh->mesh;
        indexTotal += m.indices.size();
        // ownTotal sums the indices of placements without their own colour, which is where the
        // first coloured span starts.
        if (!p.colour.own) {
            faceTotal += m.faceIndexCount;
            ownTotal += m.indices.size();
            continue;
        }
        // Spans are found by linear search on rgba, once in this pass and again in the writing
        // pass.
        auto span = std::find_if(spans.begin(), spans.end(),
                                 [&](const ColourSpan& s) { return s.rgba == p.colour.rgba; });
        if (span == spans.end())
            spans.push_back({0, m.indices.size(), p.colour.rgba});
        else
            span->count += m.indices.size();
    }
    out.indices.resize(indexTotal);
    out.faceIndexCount = faceTotal;
    // With uncoloured meshes of 30 and 12 indices and colours A with 18 and B with 6, spans start
    // at 42 and 60. Uncoloured caps fill from 0 and their sides from faceTotal.
    std::size_t start = ownTotal;
    for (ColourSpan& span : spans) {
        span.first = start;
        start += span.count;
    }
    // spanAt holds each span's next write position, kept apart from span.first, which must stay at
    // the span's start.
    std::vector<std::size_t> spanAt(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k)
        spanAt[k] = spans[k].first;
    std::size_t faceAt = 0;
    std::size_t sideAt = faceTotal;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const GlyphPlacement& p = placements[i];
        const TextMesh& m = p.mesh->mesh;
        const std::uint32_t base = bases[i];
        if (p.colour.own) {
            const auto k = static_cast<std::size_t>(
                std::find_if(spans.begin(), spans.end(), [&](const ColourSpan& s) { return s.rgba == p.colour.rgba; }) -
                spans.begin());
            for (const std::uint32_t index : m.indices)
                out.indices[spanAt[k]++] = base + index;
            continue;
        }
        for (std::size_t k = 0; k < m.indices.size(); ++k)
            out.indices[k < m.faceIndexCount ? faceAt++ : sideAt++] = base + m.indices[k];
    }
    out.colourSpans = std::move(spans);
}

bool TextGeometry::hasColours() const
{
    return std::any_of(placements.begin(), placements.end(), [](const GlyphPlacement& p) { return p.colour.own; });
}

std::size_t TextGeometry::triangleCount() const
{
    std::size_t count = 0;
    // Every placement is expected to carry a mesh here; p.mesh is dereferenced unchecked, as in
    // vertexCount and flatten.
    for (const GlyphPlacement& p : placements)
        count += p.mesh->mesh.indices.size() / 3;
    return count;
}

std::size_t TextGeometry::vertexCount() const
{
    std::size_t count = 0;
    for (const GlyphPlacement& p : placements)
        count += p.mesh->mesh.vertices.size();
    return count;
}

QVector3D TextGeometry::centre() const
{
    // The origin for an empty geometry.
    return empty() ? QVector3D() : 0.5f * (boundsMin + boundsMax);
}

TextMesh TextGeometry::flatten() const
{
    TextMesh out;
    std::size_t vertexTotal = 0;
    for (const GlyphPlacement& p : placements)
        vertexTotal += p.mesh->mesh.vertices.size();
    out.vertices.reserve(vertexTotal);

    // Caps of every placement first, then every side, so that faceIndexCount splits the two.
    std::vector<std::uint32_t> bases;
    bases.reserve(placements.size());
    for (const GlyphPlacement& p : placements) {
        // bases[i] is where placement i's vertices begin in out; placeIndices adds it to that
        // placement's local indices.
        bases.push_back(static_cast<std::uint32_t>(out.vertices.size()));
        const QVector3D offset(static_cast<float>(p.dx), static_cast<float>(p.dy), 0.0f);
        for (const MeshVertex& v : p.mesh->mesh.vertices)
            out.vertices.push_back({v.position + offset, v.normal});
    }
    placeIndices(placements, bases, out);

    // Bounds are computed only when there are vertices; an empty result keeps TextMesh's defaults.
    if (!out.vertices.empty())
        vertexBounds(out.vertices, out.boundsMin, out.boundsMax);
    return out;
}

}  // namespace morvex
