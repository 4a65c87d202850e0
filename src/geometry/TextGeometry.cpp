#include "geometry/TextGeometry.h"

#include <algorithm>

namespace morvex {

std::size_t GlyphMesh::byteSize() const
{
    return sizeof(GlyphMesh) + mesh.vertices.capacity() * sizeof(MeshVertex) +
           mesh.indices.capacity() * sizeof(std::uint32_t);
}

void growBounds(QVector3D& boundsMin, QVector3D& boundsMax, const QVector3D& lo, const QVector3D& hi)
{
    if (boundsMin.x() > boundsMax.x()) {
        boundsMin = lo;
        boundsMax = hi;
        return;
    }
    boundsMin = QVector3D(std::min(boundsMin.x(), lo.x()), std::min(boundsMin.y(), lo.y()), std::min(boundsMin.z(), lo.z()));
    boundsMax = QVector3D(std::max(boundsMax.x(), hi.x()), std::max(boundsMax.y(), hi.y()), std::max(boundsMax.z(), hi.z()));
}

std::size_t TextGeometry::triangleCount() const
{
    std::size_t count = 0;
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
    return empty() ? QVector3D() : 0.5f * (boundsMin + boundsMax);
}

TextMesh TextGeometry::flatten() const
{
    TextMesh out;
    std::size_t vertexTotal = 0;
    std::size_t indexTotal = 0;
    for (const GlyphPlacement& p : placements) {
        vertexTotal += p.mesh->mesh.vertices.size();
        indexTotal += p.mesh->mesh.indices.size();
    }
    out.vertices.reserve(vertexTotal);
    out.indices.resize(indexTotal);

    // Caps of every placement first, then every side, so that faceIndexCount splits the two.
    std::vector<std::uint32_t> bases;
    bases.reserve(placements.size());
    for (const GlyphPlacement& p : placements) {
        bases.push_back(static_cast<std::uint32_t>(out.vertices.size()));
        const QVector3D offset(static_cast<float>(p.dx), static_cast<float>(p.dy), 0.0f);
        for (const MeshVertex& v : p.mesh->mesh.vertices)
            out.vertices.push_back({v.position + offset, v.normal});
    }
    std::size_t faceAt = 0;
    for (const GlyphPlacement& p : placements)
        faceAt += p.mesh->mesh.faceIndexCount;
    out.faceIndexCount = faceAt;
    std::size_t sideAt = faceAt;
    faceAt = 0;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const TextMesh& m = placements[i].mesh->mesh;
        const std::uint32_t base = bases[i];
        for (std::size_t k = 0; k < m.indices.size(); ++k)
            out.indices[k < m.faceIndexCount ? faceAt++ : sideAt++] = base + m.indices[k];
    }

    if (!out.vertices.empty())
        vertexBounds(out.vertices, out.boundsMin, out.boundsMax);
    return out;
}

}  // namespace morvex
