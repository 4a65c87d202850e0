/*
 * Builds closed solids from flat slabs by collecting horizontal faces and vertical walls into two
 * separate meshes. Any number of addFace, addWalls and addPrism calls may come first; take then
 * joins the two meshes, faces before walls, and empties the builder for the next solid. The
 * tessellator and its output buffers are reused from face to face.
 */
#include "geometry/print/SlabBuilder.h"

#include "geometry/GeometryError.h"

#include <algorithm>
#include <limits>

namespace morvex {
namespace {

void appendMesh(TextMesh& to, const TextMesh& from)
{
    // Indices from `from` are shifted by the vertices already in `to`: with 10 there, index 2
    // becomes 12.
    const auto base = static_cast<std::uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    for (const std::uint32_t i : from.indices)
        to.indices.push_back(base + i);
}

}  // namespace

ContourSet reversedContours(const ContourSet& contours)
{
    ContourSet out = contours;
    for (std::size_t c = 0; c < out.contourCount(); ++c)
        out.reverseContour(c);
    return out;
}

void SlabBuilder::addFace(const ContourSet& region, float z, bool up)
{
    if (region.contourCount() == 0)
        return;
    // Triangle indices count the region's points first and then any points the tessellator added,
    // so vertices are pushed in that same order.
    m_tessellator.triangulate(region, m_extra, m_triangles);
    const auto base = static_cast<std::uint32_t>(m_faces.vertices.size());
    const QVector3D normal(0.0f, 0.0f, up ? 1.0f : -1.0f);
    for (const Point2& p : region.points)
        m_faces.vertices.push_back({QVector3D(static_cast<float>(p.x), static_cast<float>(p.y), z), normal});
    for (const Point2& p : m_extra)
        m_faces.vertices.push_back({QVector3D(static_cast<float>(p.x), static_cast<float>(p.y), z), normal});
    for (std::size_t t = 0; t + 2 < m_triangles.size(); t += 3) {
        m_faces.indices.push_back(base + m_triangles[t]);
        // A downward face swaps the last two corners, so its winding turns with its normal.
        if (up) {
            m_faces.indices.push_back(base + m_triangles[t + 1]);
            m_faces.indices.push_back(base + m_triangles[t + 2]);
        } else {
            m_faces.indices.push_back(base + m_triangles[t + 2]);
            m_faces.indices.push_back(base + m_triangles[t + 1]);
        }
    }
}

void SlabBuilder::addWalls(const ContourSet& region, float z0, float z1)
{
    // The negated test also rejects NaN heights.
    if (!(z0 < z1))
        throw GeometryError("SlabBuilder: a wall must rise, got " + std::to_string(z0) + " to " + std::to_string(z1));
    for (std::size_t c = 0; c < region.contourCount(); ++c) {
        const std::uint32_t begin = region.contourBegin(c);
        const std::uint32_t end = region.contourEnd(c);
        for (std::uint32_t i = begin; i < end; ++i) {
            const Point2& a = region.points[i];
            // The last point wraps to the contour's first, which closes the loop.
            const Point2& b = region.points[i + 1 < end ? i + 1 : begin];
            // (dy, -dx) points right of the edge, away from the filled left side. An edge from
            // (0,0) to (1,0) gets (0,-1).
            QVector3D normal(static_cast<float>(b.y - a.y), static_cast<float>(a.x - b.x), 0.0f);
            normal.normalize();
            const auto base = static_cast<std::uint32_t>(m_walls.vertices.size());
            const auto ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
            const auto bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
            m_walls.vertices.push_back({QVector3D(ax, ay, z0), normal});
            m_walls.vertices.push_back({QVector3D(bx, by, z0), normal});
            m_walls.vertices.push_back({QVector3D(bx, by, z1), normal});
            m_walls.vertices.push_back({QVector3D(ax, ay, z1), normal});
            // Each edge has its own four vertices, so each wall keeps a flat normal. Its quad is
            // split into a0-b0-b1 and a0-b1-a1.
            for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                m_walls.indices.push_back(base + k);
        }
    }
}

void SlabBuilder::addPrism(const ContourSet& region, float z0, float z1)
{
    addFace(region, z0, false);
    addFace(region, z1, true);
    addWalls(region, z0, z1);
}

TextMesh SlabBuilder::take()
{
    TextMesh mesh = std::move(m_faces);
    // This is recorded before the walls are appended, so it marks where the cap triangles end.
    mesh.faceIndexCount = mesh.indices.size();
    appendMesh(mesh, m_walls);
    m_faces = {};
    m_walls = {};
    // An empty builder yields a mesh with no bounds computed.
    if (!mesh.vertices.empty())
        vertexBounds(mesh.vertices, mesh.boundsMin, mesh.boundsMax);
    return mesh;
}

}  // namespace morvex
