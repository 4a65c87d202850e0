#include "export/TextExport.h"

#include "base/Limits.h"
#include "export/ExportError.h"
#include "export/CapitalHeight.h"
#include "export/PrintExport.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FontResolver.h"

#include <cmath>
#include <new>
#include <string>

namespace morvex {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace

QString millimetres(double value)
{
    return QString::number(value, 'f', value < 10.0 ? 2 : 1);
}

ExportFormat exportFormatForPath(const QString& path)
{
    const auto format = exportFormatFromPath(path);
    if (!format)
        throw ExportError("cannot write \"" + text(path) +
                          "\": the extension names no mesh format (use .stl, .obj, .glb, .gltf or .3mf)");
    return *format;
}

namespace {

TextExportResult exportTextOrThrow(const TextShape& shape, const TextExportOptions& options, const QString& path,
                                   const PrebuiltText& prebuilt, const ExportProgress& progress,
                                   const BuildCancel& cancel)
{
    if (shape.text.size() > kMaxExportTextLength)
        throw ExportError("the text is too long to export: " + std::to_string(shape.text.size()) +
                          " characters, at most " + std::to_string(kMaxExportTextLength));
    auto step = [&](const char* name) {
        if (progress)
            progress(name);
    };

    step("choosing the font");
    // Through the builder's per-thread cache, so the build below finds the font resolved.
    const ResolvedFont font = prebuilt.font ? *prebuilt.font : resolvedFont(shape.font);
    const double capEm = capitalHeightEm(font.rawFont);
    if (!(capEm > 0.0))
        throw ExportError("the face \"" + text(font.faceName) + "\" gives no capital height to scale the text by");

    if (isPrintExport(options))
        return exportPrint(shape, options, path, font, capEm, prebuilt, progress, cancel);

    step("building the mesh");
    const TextMesh mesh = prebuilt.geometry ? prebuilt.geometry->flatten() : buildTextGeometry(shape, cancel).flatten();
    if (mesh.empty())
        throw ExportError("nothing to draw: \"" + text(shape.text.left(40)) + "\" has no visible glyphs in \"" +
                          text(font.faceName) + "\"");

    ExportOptions file;
    file.format = options.format;
    file.millimetresPerEm = millimetresPerEm(options.capHeightMm, capEm);
    file.faceColor = options.faceColor;
    file.sideColor = options.sideColor;
    file.origin = shape.alignment;
    file.overwrite = options.overwrite;

    step("checking the mesh");
    TextExportResult result;
    result.summary = summarizeMesh(mesh);
    result.sizeMm = result.summary.size * static_cast<float>(file.millimetresPerEm);
    result.faceName = font.faceName;
    result.bodies = {QStringLiteral("text")};
    if (options.measureStrokes) {
        step("measuring the strokes");
        result.thinnestStrokeMm = measuredStrokeMm(mesh, shape.profile.bevelSize, file.millimetresPerEm);
    }
    const QVector3D& size = result.sizeMm;
    if (size.x() > kMaxObjectSizeMm || size.y() > kMaxObjectSizeMm || size.z() > kMaxObjectSizeMm)
        throw ExportError("the text would be " + text(millimetres(size.x())) + " x " + text(millimetres(size.y())) +
                          " x " + text(millimetres(size.z())) + " mm; at most " +
                          std::to_string(static_cast<int>(kMaxObjectSizeMm)) +
                          " mm along each side is allowed (lower the capital height or shorten the text)");

    result.files = writeMesh(mesh, file, path, progress);
    return result;
}

}  // namespace

TextExportResult exportText(const TextShape& shape, const TextExportOptions& options, const QString& path,
                            const PrebuiltText& prebuilt, const ExportProgress& progress,
                            const BuildCancel& cancel)
{
    try {
        return exportTextOrThrow(shape, options, path, prebuilt, progress, cancel);
    } catch (const std::bad_alloc&) {
        // Said plainly: what() would be "std::bad_alloc". Nothing is written (see writeMesh).
        throw ExportError("cannot write \"" + text(path) + "\": out of memory");
    }
}

}  // namespace morvex
