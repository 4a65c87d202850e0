/*
 * Moves em-unit text meshes into file millimetres. Each vertex is shifted so that x = 0 falls at
 * the chosen origin and the lowest z becomes 0, then it is scaled by millimetresPerEm and its
 * normal is renormalised. The mesh forms copy indices, the caps count and the colour spans
 * unchanged. The several-mesh form takes one origin from the joint bounds, and the single-mesh
 * form wraps it. The TextGeometry form adds each glyph's placement and subtracts the origin in
 * double before it rounds to float once, then lets placeIndices lay out the triangles.
 */
#include "export/FileUnits.h"

#include "export/ExportError.h"
#include "geometry/solid/TextMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <string>

namespace morvex {

namespace {

void checkScale(double scale)
{
    // NaN fails isfinite(), so it is refused along with infinities, zero and negative scales.
    if (!std::isfinite(scale) || scale <= 0.0)
        throw ExportError("export scale must be a positive number of millimetres per em, got " + std::to_string(scale));
}

// Bounds from the vertices rather than the meshes' fields, which a caller may not have filled.
bool vertexBounds(const std::vector<const TextMesh*>& meshes, QVector3D& lo, QVector3D& hi)
{
    PointBounds box;
    for (const TextMesh* mesh : meshes)
        for (const MeshVertex& v : mesh->vertices)
            box.add(v.position);
    // When no mesh has a vertex, the caller gets false and lo and hi are left as they were.
    if (box.empty())
        return false;
    lo = box.min;
    hi = box.max;
    return true;
}

TextMesh placed(const TextMesh& emMesh, double scale, double originX, double originZ)
{
    TextMesh out;
    out.faceIndexCount = emMesh.faceIndexCount;
    out.colourSpans = emMesh.colourSpans;
    out.indices = emMesh.indices;
    // An empty mesh keeps its indices and counts, but no bounds are computed for it.
    if (emMesh.vertices.empty())
        return out;
    out.vertices.reserve(emMesh.vertices.size());
    for (const MeshVertex& v : emMesh.vertices) {
        // x and z are shifted in double before scaling. y is only scaled, so the base line stays
        // on y = 0.
        const QVector3D p(static_cast<float>((v.position.x() - originX) * scale),
                          static_cast<float>(v.position.y() * scale),
                          static_cast<float>((v.position.z() - originZ) * scale));
        out.vertices.push_back({p, unitVector(v.normal)});
    }
    morvex::vertexBounds(out.vertices, out.boundsMin, out.boundsMax);
    return out;
}

}  // namespace

std::vector<TextMesh> inFileUnits(const std::vector<const TextMesh*>& emMeshes, const ExportOptions& options)
{
    const double scale = options.millimetresPerEm;
    checkScale(scale);
    QVector3D lo, hi;
    std::vector<TextMesh> out;
    // With no vertices at all there are no bounds to place against, so each mesh is only scaled,
    // with both origins at 0.
    if (!vertexBounds(emMeshes, lo, hi)) {
        for (const TextMesh* mesh : emMeshes)
            out.push_back(placed(*mesh, scale, 0.0, 0.0));
        return out;
    }
    double originX = lo.x();
    // keepAxis takes precedence over origin and leaves x as built. Otherwise, for bounds x from
    // 0.2 to 3.0 em, Left gives 0.2, Center 1.6 and Right 3.0.
    if (options.keepAxis)
        originX = 0.0;
    else if (options.origin == TextAlignment::Center)
        originX = 0.5 * (static_cast<double>(lo.x()) + hi.x());
    else if (options.origin == TextAlignment::Right)
        originX = hi.x();
    for (const TextMesh* mesh : emMeshes)
        out.push_back(placed(*mesh, scale, originX, lo.z()));
    return out;
}

TextMesh inFileUnits(const TextMesh& emMesh, const ExportOptions& options)
{
    // Moving the only element out of the one-element result avoids a copy.
    return std::move(inFileUnits(std::vector<const TextMesh*>{&emMesh}, options).front());
}

TextMesh inFileUnits(const TextGeometry& geometry, const ExportOptions& options)
{
    const double scale = options.millimetresPerEm;
    checkScale(scale);

    TextMesh out;
    double lo[3] = {0.0, 0.0, 0.0};
    double hi[3] = {0.0, 0.0, 0.0};
    bool first = true;
    std::size_t vertexTotal = 0;
    for (const GlyphPlacement& p : geometry.placements) {
        vertexTotal += p.mesh->mesh.vertices.size();
        for (const MeshVertex& v : p.mesh->mesh.vertices) {
            const double at[3] = {v.position.x() + p.dx, v.position.y() + p.dy, v.position.z()};
            for (int axis = 0; axis < 3; ++axis) {
                // The first vertex seeds both bounds, so no sentinel value is needed.
                lo[axis] = first ? at[axis] : std::min(lo[axis], at[axis]);
                hi[axis] = first ? at[axis] : std::max(hi[axis], at[axis]);
            }
            first = false;
        }
    }
    // When no glyph has a vertex, the result is an empty mesh with default bounds.
    if (first)
        return out;
    double originX = lo[0];
    if (options.origin == TextAlignment::Center)
        originX = 0.5 * (lo[0] + hi[0]);
    else if (options.origin == TextAlignment::Right)
        originX = hi[0];
    const double originZ = lo[2];

    out.vertices.reserve(vertexTotal);
    // bases[i] is where glyph i's vertices start in out.vertices; placeIndices gets it together
    // with the placements.
    std::vector<std::uint32_t> bases;
    bases.reserve(geometry.placements.size());
    for (const GlyphPlacement& p : geometry.placements) {
        bases.push_back(static_cast<std::uint32_t>(out.vertices.size()));
        for (const MeshVertex& v : p.mesh->mesh.vertices) {
            const QVector3D position(static_cast<float>((v.position.x() + p.dx - originX) * scale),
                                     static_cast<float>((v.position.y() + p.dy) * scale),
                                     static_cast<float>((v.position.z() - originZ) * scale));
            out.vertices.push_back({position, unitVector(v.normal)});
        }
    }
    // In the order flatten() gives them.
    placeIndices(geometry.placements, bases, out);
    morvex::vertexBounds(out.vertices, out.boundsMin, out.boundsMax);
    return out;
}

}  // namespace morvex
