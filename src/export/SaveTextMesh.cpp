/*
 * Picks the mesh format from the path's extension, scales the text's em units from the requested
 * capital height and the resolved font, and writes the mesh over any existing file.
 */
#include "export/SaveTextMesh.h"

#include "export/ExportError.h"
#include "export/ExportSource.h"
#include "geometry/layout/FontResolver.h"
#include "export/MeshWriter.h"

namespace morvex {

QStringList saveTextMesh(const TextShape& shape, const QColor& faceColor, const QColor& sideColor, const QString& path,
                         double capHeightMm)
{
    const auto format = exportFormatFromPath(path);
    if (!format)
        throw ExportError("cannot write \"" + path.toStdString() +
                          "\": the extension names no mesh format (use .stl, .obj, .glb or .gltf)");
    const ResolvedFont font = resolveFont(shape.font);
    ExportOptions options;
    options.format = *format;
    // The em-to-millimetre scale comes from the requested capital height and the font's own
    // capital height in em.
    options.millimetresPerEm = millimetresPerEm(capHeightMm, capitalHeightEm(font.rawFont));
    options.faceColor = faceColor;
    options.sideColor = sideColor;
    options.origin = shape.alignment;
    options.overwrite = true;
    return writeMesh(exportTextMesh(shape), options, path);
}

}  // namespace morvex
