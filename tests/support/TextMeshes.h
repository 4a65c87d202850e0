#pragma once

// Texts as single meshes, for tests and benchmarks. The text as one closed, centred mesh:
// buildTextGeometry's placements flattened and moved so that the bounds are centred on the
// origin in x and y, to within half a step of the geometry grid. Units are em, y up, viewer on +Z.

#include "geometry/layout/FontResolver.h"
#include "geometry/solid/TextMesh.h"
#include "geometry/layout/TextShape.h"

#include <QRawFont>

namespace morvex {

// The closed mesh of a text as files hold it, in em units and page layout: the first base line
// on y = 0, lines from x = 0 down, each placed by shape.alignment inside the widest line, the
// caps first (TextMesh::faceIndexCount): what the export entry point writes, before it is moved
// into millimetres. Needs a QGuiApplication; throws GeometryError.
TextMesh exportTextMesh(const TextShape& shape);


// Resolves shape.font (see resolveFont) and builds the mesh. Needs a QGuiApplication.
TextMesh buildTextMesh(const TextShape& shape);

// Builds the mesh in an explicit face with no fallback; shape.font's family, weight and italic
// are not used, its underline and strikethrough flags are.
TextMesh buildTextMesh(const TextShape& shape, const QRawFont& font);

// Drops this thread's cached fonts, laid-out lines and glyph contacts (clearThreadTextCaches);
// the shared glyph mesh cache is left alone.
void clearTextMeshCaches();

}  // namespace morvex
