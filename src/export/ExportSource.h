#pragma once

#include "geometry/solid/TextMesh.h"
#include "geometry/layout/TextShape.h"

#include <QRawFont>

namespace morvex {

// The closed mesh of a text as files hold it, in em units and page layout: the first base line
// on y = 0, lines from x = 0 down, each placed by shape.alignment inside the widest line, the
// caps first (TextMesh::faceIndexCount). Needs a QGuiApplication; throws GeometryError.
TextMesh exportTextMesh(const TextShape& shape);

// Height of the font's capital letters in em: the font's own figure, or the outline of 'H'
// when it gives none. 0 when neither is known.
double capitalHeightEm(const QRawFont& font);

}  // namespace morvex
