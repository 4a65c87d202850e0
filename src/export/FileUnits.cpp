#include "export/FileUnits.h"

#include "export/ExportError.h"

#include <cmath>
#include <string>

namespace morvex {

TextMesh inFileUnits(const TextMesh& emMesh, const ExportOptions& options)
{
    const double scale = options.millimetresPerEm;
    if (!std::isfinite(scale) || scale <= 0.0)
        throw ExportError("export scale must be a positive number of millimetres per em, got " + std::to_string(scale));

    TextMesh out;
    out.faceIndexCount = emMesh.faceIndexCount;
    out.indices = emMesh.indices;
    if (emMesh.vertices.empty())
        return out;

    // Bounds from the vertices rather than the mesh's fields, which a caller may not have filled.
    QVector3D lo = emMesh.vertices.front().position;
    QVector3D hi = lo;
    for (const MeshVertex& v : emMesh.vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], v.position[axis]);
            hi[axis] = std::max(hi[axis], v.position[axis]);
        }
    }
    double originX = lo.x();
    if (options.origin == TextAlignment::Center)
        originX = 0.5 * (static_cast<double>(lo.x()) + hi.x());
    else if (options.origin == TextAlignment::Right)
        originX = hi.x();
    const double originZ = lo.z();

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

}  // namespace morvex
