#pragma once

// Outline-to-mesh pipeline for extruded 3D text:
//   text + font -> shaped glyph outlines (Qt) -> adaptive polygons -> merged boundary (GLU)
//   -> front/back caps (GLU triangles) + walls with crease-aware normals -> one TextMesh.
// Units are em (em height 1.0), y up, viewer on +Z; the mesh's bounds are centred on the origin.
// Fonts, shaped lines and flattened glyphs are cached per thread, so repeated builds are cheap.

#include "FontResolver.h"
#include "TextMesh.h"
#include "TextShape.h"

#include <QRawFont>

namespace morvex {

// Resolves shape.font (see resolveFont) and builds the mesh. Needs a QGuiApplication.
TextMesh buildTextMesh(const TextShape& shape);

// Builds the mesh in an explicit face; shape.font's family, weight and italic are not used,
// its underline and strikethrough flags are.
TextMesh buildTextMesh(const TextShape& shape, const QRawFont& font);

// Drops this thread's cached fonts, shaped lines and glyph outlines.
void clearTextMeshCaches();

}  // namespace morvex
