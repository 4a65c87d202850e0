/*
 * Turns a text shape into mesh files, checking the cheap limits before any expensive work.
 * exportText only wraps exportTextOrThrow, whose steps run in a fixed order: the length check, the
 * font and its reference height, the layout and a size estimate, then either the print route or
 * the plain route. The plain route builds the geometry (or takes the caller's), converts it to
 * file units, checks the size and hands the mesh to writePlacedMesh. Each step first reports its
 * name to the optional progress callback. When the written mesh is not a closed solid,
 * charactersAt maps the faulty triangles back to the characters whose glyphs hold them.
 */
#include "export/TextExport.h"

#include "base/Limits.h"
#include "export/ExportError.h"
#include "export/CapitalHeight.h"
#include "export/FileUnits.h"
#include "export/LimitEstimate.h"
#include "export/PrintExport.h"
#include "export/SolidInFile.h"
#include "export/TextLength.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FontResolver.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace morvex {
namespace {

// Converts to the UTF-8 std::string that ExportError messages are built from.
std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace

QString millimetres(double value)
{
    // Precision drops at exactly 10: 9.5 gives "9.50", 10.0 gives "10.0" and 123.456 gives
    // "123.5".
    return QString::number(value, 'f', value < 10.0 ? 2 : 1);
}

ExportFormat exportFormatForPath(const QString& path)
{
    // An empty result means the extension is not one of the mesh formats, so it becomes an error
    // naming the path.
    const auto format = exportFormatFromPath(path);
    if (!format)
        throw ExportError("cannot write \"" + text(path) +
                          "\": the extension names no mesh format (use .stl, .obj, .glb, .gltf or .3mf)");
    return *format;
}

namespace {

// "U+1E900 U+1E901" for the code points of `s`.
std::string codePointList(const QString& s)
{
    std::string out;
    // Works on UCS-4 so that a surrogate pair shows as one code point. The width 4 is only a
    // minimum: 'A' gives "U+0041" and 0x1E900 keeps all five digits.
    for (const char32_t c : s.toUcs4()) {
        if (!out.empty())
            out += ' ';
        out += text(QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

// The characters whose solids hold the given triangles of inFileUnits(geometry), which
// keeps each placement's vertices together, in order, as flatten() does.
std::string charactersAt(const TextGeometry& geometry, const TextMesh& mesh, const QString& textOf,
                         const std::vector<std::size_t>& triangles)
{
    // Cumulative vertex ends, one per placement. Placements of 10 and 6 vertices give {10, 16}, so
    // upper_bound maps vertex 12 to placement 1 and vertex 10, the first one past placement 0,
    // also to placement 1.
    std::vector<std::size_t> vertexEnds;
    vertexEnds.reserve(geometry.placements.size());
    std::size_t total = 0;
    for (const GlyphPlacement& p : geometry.placements)
        vertexEnds.push_back(total += p.mesh->mesh.vertices.size());
    std::vector<std::size_t> placements;
    for (const std::size_t t : triangles) {
        // A triangle index past the mesh is skipped rather than read.
        if (3 * t >= mesh.indices.size())
            continue;
        // Only the first corner is looked up, which relies on each triangle's corners lying in one
        // placement.
        const std::size_t vertex = mesh.indices[3 * t];
        const auto it = std::upper_bound(vertexEnds.begin(), vertexEnds.end(), vertex);
        const auto placement = static_cast<std::size_t>(it - vertexEnds.begin());
        // A vertex past every end yields an index equal to the count and is dropped. Repeats are
        // dropped too, so placements keep the order in which they were first hit.
        if (placement < geometry.placements.size() &&
            std::find(placements.begin(), placements.end(), placement) == placements.end())
            placements.push_back(placement);
    }
    std::string out;
    // Five faulty placements name the first three and end with " and 2 more".
    constexpr std::size_t kNamed = 3;
    for (std::size_t k = 0; k < placements.size() && k < kNamed; ++k) {
        const GlyphPlacement& p = geometry.placements[placements[k]];
        const QString characters = textOf.mid(p.firstCharacter, p.characterCount);
        if (!out.empty())
            out += ", ";
        out += "\"" + text(characters) + "\" (" + codePointList(characters) + ", character " +
               std::to_string(exportTextLength(textOf.left(p.firstCharacter)) + 1) + ")";
    }
    if (placements.size() > kNamed)
        out += " and " + std::to_string(placements.size() - kNamed) + " more";
    return out;
}

TextExportResult exportTextOrThrow(const TextShape& shape, const TextExportOptions& options, const QString& path,
                                   const PrebuiltText& prebuilt, const ExportProgress& progress,
                                   const BuildCancel& cancel)
{
    // Checked before the font is resolved, so an over-long text costs nothing to reject.
    if (const qsizetype length = exportTextLength(shape.text); length > kMaxExportTextLength)
        throw ExportError("the text is too long to export: " + std::to_string(length) + " characters, at most " +
                          std::to_string(kMaxExportTextLength));
    auto step = [&](const char* name) {
        if (progress)
            progress(name);
    };

    step("choosing the font");
    // Through the builder's per-thread cache, so the build below finds the font resolved.
    const ResolvedFont font = prebuilt.font ? *prebuilt.font : resolvedFont(shape.font);
    const ReferenceHeight height = referenceHeightEm(font.rawFont);
    // The negated comparison also rejects NaN, not just zero and negative heights.
    if (!(height.em > 0.0))
        throw ExportError("the face \"" + text(font.faceName) +
                          "\" gives neither a capital height nor an ascent to scale the text by");

    ExportOptions file;
    file.format = options.format;
    file.millimetresPerEm = millimetresPerEm(options.capHeightMm, height.em);
    file.faceColor = options.faceColor;
    file.sideColor = options.sideColor;
    file.origin = shape.alignment;
    file.overwrite = options.overwrite;

    // The layout is cheap next to the solids: it tells the size and the triangles before any
    // solid is built, and which faces draw the text.
    step("laying out the text");
    const TextLayout layout = layOutText(shape, LayoutFaces{font.rawFont, font.layoutFont}, cancel);
    ExportEstimate estimate = estimateExport(shape, layout, font.rawFont);
    // The prebuilt geometry's real triangle count replaces the estimate's, and the byte size is
    // derived from it again.
    if (prebuilt.geometry) {
        estimate.triangles = prebuilt.geometry->triangleCount();
        estimate.bytes = estimate.triangles * kExportBytesPerTriangle;
    }
    // Runs before any solid is built, so an oversized export fails quickly.
    checkEstimate(estimate, shape, file.millimetresPerEm);
    if (isPrintExport(options)) {
        // The print route builds and writes on its own. Only faces and heightMeasure are filled in
        // here afterwards.
        TextExportResult printed = exportPrint(shape, options, path, font, height.em, prebuilt, progress, cancel);
        printed.faces = facesUsed(layout, font.rawFont);
        printed.heightMeasure = height.measure;
        return printed;
    }

    step("building the mesh");
    TextGeometry built;
    if (!prebuilt.geometry)
        built = buildTextGeometry(shape, cancel);
    // Refers to whichever geometry exists. `built` stays empty when a prebuilt one is given.
    const TextGeometry& geometry = prebuilt.geometry ? *prebuilt.geometry : built;
    TextMesh mesh = inFileUnits(geometry, file);
    if (mesh.empty())
        throw ExportError("nothing to draw: \"" + text(shape.text.left(40)) + "\" has no visible glyphs in \"" +
                          text(font.faceName) + "\"");

    step("checking the mesh");
    TextExportResult result;
    result.faceName = font.faceName;
    result.faces = facesUsed(layout, font.rawFont);
    result.heightMeasure = height.measure;
    result.bodies = {QStringLiteral("text")};
    // Without this option, thinnestStrokeMm keeps its -1 default.
    if (options.measureStrokes) {
        step("measuring the strokes");
        result.thinnestStrokeMm = measuredStrokeMm(geometry, shape.profile.bevelSize, file.millimetresPerEm);
    }
    const QVector3D size = mesh.boundsMax - mesh.boundsMin;
    // The extent is measured in the file's millimetres along each axis separately, after scaling,
    // so the limit applies to the real object.
    if (size.x() > kMaxObjectSizeMm || size.y() > kMaxObjectSizeMm || size.z() > kMaxObjectSizeMm)
        throw ExportError("the text would be " + text(millimetres(size.x())) + " x " + text(millimetres(size.y())) +
                          " x " + text(millimetres(size.z())) + " mm; at most " +
                          std::to_string(static_cast<int>(kMaxObjectSizeMm)) +
                          " mm along each side is allowed (lower the capital height or shorten the text)");

    try {
        // Handed over: the check and the encoder work on it in place.
        result.files = writePlacedMesh(std::move(mesh), file, path, progress, &result.summary);
    } catch (const UnsolidMeshError& e) {
        const std::string where = charactersAt(geometry, inFileUnits(geometry, file), shape.text, e.triangles());
        throw ExportError("cannot write \"" + text(path) + "\": " + e.what() +
                          (where.empty() ? std::string() : " at " + where) +
                          "; another height or quality may avoid it");
    }
    result.sizeMm = result.summary.size;
    return result;
}

}  // namespace

TextExportResult exportText(const TextShape& shape, const TextExportOptions& options, const QString& path,
                            const PrebuiltText& prebuilt, const ExportProgress& progress,
                            const BuildCancel& cancel)
{
    // Only bad_alloc is translated here; ExportError, GeometryError and BuildCancelledError pass
    // through unchanged.
    try {
        return exportTextOrThrow(shape, options, path, prebuilt, progress, cancel);
    } catch (const std::bad_alloc&) {
        // Said plainly: what() would be "std::bad_alloc". Nothing is written (see writeMesh).
        throw ExportError("cannot write \"" + text(path) + "\": out of memory");
    }
}

}  // namespace morvex
