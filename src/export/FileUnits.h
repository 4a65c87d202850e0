#pragma once

#include "export/ExportOptions.h"
#include "geometry/TextGeometry.h"
#include "geometry/solid/TextMesh.h"

#include <cmath>
#include <vector>

namespace morvex {

// `v` scaled to unit length (zero stays zero), in single precision: QVector3D::normalized()
// guards against overflow with a scaled hypotenuse, which no normal of a mesh needs and which
// cost more than the rest of placing a large mesh.
inline QVector3D unitVector(const QVector3D& v)
{
    const float squared = v.x() * v.x() + v.y() * v.y() + v.z() * v.z();
    return squared > 0.0f ? v * (1.0f / std::sqrt(squared)) : QVector3D();
}

// The mesh as files hold it, in millimetres: scaled by options.millimetresPerEm, the base line
// kept on y = 0, x = 0 at options.origin, the back at z = 0 and the front cap facing +Z.
// Normals are renormalised; winding and faceIndexCount are kept.
TextMesh inFileUnits(const TextMesh& emMesh, const ExportOptions& options);

// The same for several bodies placed together: one origin, from the bounds of all of them, so
// faces that meet in em still meet, bit for bit, in the file.
std::vector<TextMesh> inFileUnits(const std::vector<const TextMesh*>& emMeshes, const ExportOptions& options);
// The same for the text's placed glyphs, with vertices and triangles in the order of
// TextGeometry::flatten(). Each coordinate is rounded to a float once, from the glyph's own
// vertex and its placement in double precision, where flattening first would round it twice
// (to em at the placement, then to millimetres) and weld corners that a single rounding keeps
// apart.
TextMesh inFileUnits(const TextGeometry& geometry, const ExportOptions& options);

}  // namespace morvex
