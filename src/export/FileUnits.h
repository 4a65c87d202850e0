#pragma once

#include "export/ExportOptions.h"
#include "geometry/solid/TextMesh.h"

#include <vector>

namespace morvex {

// The mesh as files hold it, in millimetres: scaled by options.millimetresPerEm, the base line
// kept on y = 0, x = 0 at options.origin, the back at z = 0 and the front cap facing +Z.
// Normals are renormalised; winding and faceIndexCount are kept.
TextMesh inFileUnits(const TextMesh& emMesh, const ExportOptions& options);

// The same for several bodies placed together: one origin, from the bounds of all of them, so
// faces that meet in em still meet, bit for bit, in the file.
std::vector<TextMesh> inFileUnits(const std::vector<const TextMesh*>& emMeshes, const ExportOptions& options);

}  // namespace morvex
