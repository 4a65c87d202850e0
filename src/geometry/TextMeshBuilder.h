#pragma once

// The text as one closed, centred mesh, for callers that want a single TextMesh (export, tests):
// buildTextGeometry's placements flattened and moved so that the bounds are centred on the
// origin in x and y, to within half a step of the geometry grid. Units are em, y up, viewer on +Z.

#include "geometry/layout/FontResolver.h"
#include "geometry/solid/TextMesh.h"
#include "geometry/layout/TextShape.h"

#include <QRawFont>

namespace morvex {

// Resolves shape.font (see resolveFont) and builds the mesh. Needs a QGuiApplication.
TextMesh buildTextMesh(const TextShape& shape);

// Builds the mesh in an explicit face with no fallback; shape.font's family, weight and italic
// are not used, its underline and strikethrough flags are.
TextMesh buildTextMesh(const TextShape& shape, const QRawFont& font);

// Drops this thread's cached fonts and laid-out lines (clearThreadTextCaches); the shared
// glyph mesh cache is left alone.
void clearTextMeshCaches();

}  // namespace morvex
