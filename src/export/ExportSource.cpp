#include "export/ExportSource.h"

#include "geometry/TextGeometryBuilder.h"

namespace morvex {

TextMesh exportTextMesh(const TextShape& shape)
{
    // The same glyph solids the view draws, placed on the page and joined into one mesh.
    return buildTextGeometry(shape).flatten();
}

}  // namespace morvex
