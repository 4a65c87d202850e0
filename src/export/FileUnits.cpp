#include "export/FileUnits.h"

#include "export/ExportError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvex {

namespace {

void checkScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0)
        throw ExportError("export scale must be a positive number of millimetres per em, got " + std::to_string(scale));
}

// Bounds from the vertices rather than the meshes' fields, which a caller may not have filled.
bool vertexBounds(const std::vector<const TextMesh*>& meshes, QVector3D& lo, QVector3D& hi)
{
    bool any = false;
    for (const TextMesh* mesh : meshes) {
        for (const MeshVertex& v : mesh->vertices) {
            if (!any) {
                lo = hi = v.position;
                any = true;
            }
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], v.position[axis]);
                hi[axis] = std::max(hi[axis], v.position[axis]);
            }
        }
    }
    return any;
}

TextMesh placed(const TextMesh& emMesh, double scale, double originX, double originZ)
{
    TextMesh out;
    out.faceIndexCount = emMesh.faceIndexCount;
    out.indices = emMesh.indices;
    if (emMesh.vertices.empty())
        return out;
    out.vertices.reserve(emMesh.vertices.size());
    for (const MeshVertex& v : emMesh.vertices) {
        const QVector3D p(static_cast<float>((v.position.x() - originX) * scale),
                          static_cast<float>(v.position.y() * scale),
                          static_cast<float>((v.position.z() - originZ) * scale));
        out.vertices.push_back({p, v.normal.normalized()});
    }
    out.boundsMin = out.vertices.front().position;
    out.boundsMax = out.boundsMin;
    for (const MeshVertex& v : out.vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            out.boundsMin[axis] = std::min(out.boundsMin[axis], v.position[axis]);
            out.boundsMax[axis] = std::max(out.boundsMax[axis], v.position[axis]);
        }
    }
    return out;
}

}  // namespace

std::vector<TextMesh> inFileUnits(const std::vector<const TextMesh*>& emMeshes, const ExportOptions& options)
{
    const double scale = options.millimetresPerEm;
    checkScale(scale);
    QVector3D lo, hi;
    std::vector<TextMesh> out;
    if (!vertexBounds(emMeshes, lo, hi)) {
        for (const TextMesh* mesh : emMeshes)
            out.push_back(placed(*mesh, scale, 0.0, 0.0));
        return out;
    }
    double originX = lo.x();
    if (options.origin == TextAlignment::Center)
        originX = 0.5 * (static_cast<double>(lo.x()) + hi.x());
    else if (options.origin == TextAlignment::Right)
        originX = hi.x();
    for (const TextMesh* mesh : emMeshes)
        out.push_back(placed(*mesh, scale, originX, lo.z()));
    return out;
}

TextMesh inFileUnits(const TextMesh& emMesh, const ExportOptions& options)
{
    return std::move(inFileUnits(std::vector<const TextMesh*>{&emMesh}, options).front());
}

}  // namespace morvex
