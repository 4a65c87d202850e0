#include "support/TextMeshes.h"

#include "geometry/outline/ContourSet.h"
#include "geometry/TextGeometryBuilder.h"

namespace morvex {
namespace {

TextMesh centred(const TextGeometry& geometry)
{
    TextMesh mesh = geometry.flatten();
    if (mesh.vertices.empty())
        return mesh;
    // The shift is on the grid and the vertices are too, so moving them is exact.
    const double sx = snapToGrid(-0.5 * (static_cast<double>(mesh.boundsMin.x()) + mesh.boundsMax.x()));
    const double sy = snapToGrid(-0.5 * (static_cast<double>(mesh.boundsMin.y()) + mesh.boundsMax.y()));
    const auto move = [&](QVector3D& p) {
        p = QVector3D(static_cast<float>(p.x() + sx), static_cast<float>(p.y() + sy), p.z());
    };
    for (MeshVertex& v : mesh.vertices)
        move(v.position);
    move(mesh.boundsMin);
    move(mesh.boundsMax);
    return mesh;
}

}  // namespace

TextMesh exportTextMesh(const TextShape& shape)
{
    // The same glyph solids the view draws, placed on the page and joined into one mesh.
    return buildTextGeometry(shape).flatten();
}

TextMesh buildTextMesh(const TextShape& shape)
{
    return centred(buildTextGeometry(shape));
}

TextMesh buildTextMesh(const TextShape& shape, const QRawFont& font)
{
    return centred(buildTextGeometry(shape, font));
}

void clearTextMeshCaches()
{
    clearThreadTextCaches();
}

}  // namespace morvex
