#pragma once

#include "export/ExportOptions.h"
#include "geometry/solid/TextMesh.h"

namespace morvex {

// The mesh as files hold it, in millimetres: scaled by options.millimetresPerEm, the base line
// kept on y = 0, x = 0 at options.origin, the back at z = 0 and the front cap facing +Z.
// Normals are renormalised; winding and faceIndexCount are kept.
TextMesh inFileUnits(const TextMesh& emMesh, const ExportOptions& options);

}  // namespace morvex
