#pragma once

// The check every mesh file passes before it is written: the positions as the file stores them
// (float32 millimetres; float32 metres in glTF), welded where they are bit-identical as a
// reader welds them, make closed, 2-manifold, outward-wound solids with no zero-area triangle.
// Rounding into the file's numbers can weld two corners that the em mesh kept apart, or lay a
// corner on the far edge of a sliver. The triangles a weld collapses are dropped, which keeps
// the solid closed wherever the weld is a plain edge collapse; a sliver left with no area is
// dropped and the triangle across its long edge split at its corner, which covers the same
// surface. Anything else is refused with the triangles at fault.

#include "export/ExportError.h"
#include "export/ExportFormat.h"
#include "export/MeshSummary.h"
#include "geometry/solid/TextMesh.h"

#include <QVector3D>

#include <cstddef>
#include <string>
#include <vector>

namespace morvex {

// Metres per millimetre: glTF holds metres, the other formats millimetres.
inline constexpr double kMetresPerMillimetre = 0.001;

// A position in millimetres as `format` stores it.
QVector3D storedPosition(const QVector3D& millimetres, ExportFormat format);

// The mesh as it goes into the file, and what a reader will find in it.
struct SolidInFile {
    TextMesh mesh;                     // millimetres; triangles collapsed by rounding removed
    MeshSummary summary;               // of the stored positions; size in millimetres
    std::size_t collapsedTriangles = 0;
    std::size_t flippedSlivers = 0;    // zero-area triangles removed by splitting their neighbour
};

// A mesh that is not a closed solid once stored. triangles() are indices of the triangles at
// fault in the mesh handed to solidInFile (and so in the em mesh it was placed from).
class UnsolidMeshError : public ExportError {
public:
    UnsolidMeshError(const std::string& message, std::vector<std::size_t> triangles)
        : ExportError(message), m_triangles(std::move(triangles))
    {
    }
    const std::vector<std::size_t>& triangles() const { return m_triangles; }

private:
    std::vector<std::size_t> m_triangles;
};

// `placed` is in millimetres (inFileUnits). Throws UnsolidMeshError when the stored mesh is
// not watertight even after the collapsed triangles are dropped.
SolidInFile solidInFile(const TextMesh& placed, ExportFormat format);
// The same, taking the mesh: when nothing needs repair it becomes the result's without a copy.
SolidInFile solidInFile(TextMesh&& placed, ExportFormat format);

}  // namespace morvex
