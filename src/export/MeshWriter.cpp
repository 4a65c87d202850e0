/*
 * Turns a text mesh into the files of one export format, all written or none. Every public entry
 * point ends in writeMeshFrom: writeMesh first places an em mesh in file units, and the placed
 * forms pass their mesh on as given. writeMeshFrom refuses a bad path, an empty or ragged index
 * list, an out-of-range index and any destination that may not be replaced before it does any
 * work. It then checks the solid in file units, encodes into StagedFiles and commits only once
 * every file is staged.
 */
#include "export/MeshWriter.h"

#include "export/ExportError.h"
#include "export/FormatWriters.h"
#include "export/FileUnits.h"
#include "export/SolidInFile.h"
#include "export/StagedFiles.h"
#include "export/ThreeMfWriter.h"

#include <QFileInfo>

#include <string>

namespace morvex {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// `mesh` is in file units (inFileUnits), taken so that the check hands it on to the encoder
// without a copy.
QStringList writeMeshFrom(TextMesh placedMesh, const ExportOptions& options, const QString& path,
                          const ExportProgress& progress, MeshSummary* summary)
{
    const auto step = [&progress](const char* name) {
        if (progress)
            progress(name);
    };
    // Checked first, since every later message names the path.
    if (path.isEmpty())
        throw ExportError("cannot write a mesh: no file name given");
    // Fewer than three indices hold no triangle; this is tested before the remainder so an empty
    // mesh gets its own message.
    if (placedMesh.indices.size() < 3)
        throw ExportError("cannot write \"" + text(path) + "\": the mesh is empty (nothing drawable)");
    if (placedMesh.indices.size() % 3 != 0)
        throw ExportError("cannot write \"" + text(path) + "\": the mesh's index count " +
                          std::to_string(placedMesh.indices.size()) + " is not a whole number of triangles");
    // Every index is checked here, so no later step meets one past the vertices.
    for (const std::uint32_t index : placedMesh.indices) {
        if (index >= placedMesh.vertices.size())
            throw ExportError("cannot write \"" + text(path) + "\": the mesh refers to vertex " + std::to_string(index) +
                              " of " + std::to_string(placedMesh.vertices.size()));
    }

    QStringList paths{path};
    // An empty companion means the format needs one file only.
    const QString companion = companionPath(options.format, path);
    if (!companion.isEmpty()) {
        // Compared as absolute paths, so two spellings of one file count as the same name.
        if (QFileInfo(companion).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            throw ExportError("cannot write \"" + text(path) + "\" as " + text(exportFormatName(options.format)) +
                              ": its companion file would have the same name");
        paths.push_back(companion);
    }
    // Every destination is checked before encoding, so a refused one costs no encoding work.
    for (const QString& p : paths)
        checkReplaceable(p, options.overwrite);

    step("checking the solid");
    // Checked as the file will hold it: a reader sees these numbers, not the em mesh's.
    const SolidInFile solid = solidInFile(std::move(placedMesh), options.format);
    const TextMesh& mesh = solid.mesh;
    // Set before anything is written, so the caller has the summary even when a later step throws.
    if (summary)
        *summary = solid.summary;

    // Staged in the main file's directory, beside the destinations.
    StagedFiles files(QFileInfo(path).path(), options.overwrite);
    step("encoding");
    switch (options.format) {
    case ExportFormat::Stl:
        // Encoded as it is written: a large file is never whole in memory.
        files.write(path, [&mesh](const StagedFiles::ByteSink& sink) { encodeStl(mesh, sink); });
        break;
    case ExportFormat::Obj: {
        // The OBJ names its MTL by bare file name, so the pair must share one directory.
        const QByteArray obj = encodeObj(mesh, QFileInfo(companion).fileName());
        const QByteArray mtl = encodeMtl(options, mesh.colourSpans);
        step("writing");
        files.write(path, obj);
        files.write(companion, mtl);
        break;
    }
    case ExportFormat::Glb:
    case ExportFormat::Gltf:
        step("writing");
        // The flag chooses between the one-file and the two-file form, and writeGltf stages what
        // it writes through `files`.
        writeGltf(mesh, options, path, options.format == ExportFormat::Glb, files);
        break;
    case ExportFormat::ThreeMf: {
        // The whole mesh becomes one object named "text" in the face colour.
        const QByteArray package = encodeThreeMf({{QStringLiteral("text"), options.faceColor, mesh}}, {});
        step("writing");
        files.write(path, package);
        break;
    }
    }
    step("committing");
    // Checks the destinations again under the commit lock: a file may have appeared since.
    files.commit();
    return paths;
}

}  // namespace

// "placing" is reported before inFileUnits runs, since placing a large mesh takes time.
QStringList writeMesh(const TextMesh& emMesh, const ExportOptions& options, const QString& path,
                      const ExportProgress& progress, MeshSummary* summary)
{
    if (progress)
        progress("placing");
    return writeMeshFrom(inFileUnits(emMesh, options), options, path, progress, summary);
}

QStringList writePlacedMesh(const TextMesh& placed, const ExportOptions& options, const QString& path,
                            const ExportProgress& progress, MeshSummary* summary)
{
    // The const reference is copied into writeMeshFrom's by-value parameter.
    return writeMeshFrom(placed, options, path, progress, summary);
}

QStringList writePlacedMesh(TextMesh&& placed, const ExportOptions& options, const QString& path,
                            const ExportProgress& progress, MeshSummary* summary)
{
    // Moved through, so checking and encoding work on this mesh without a copy.
    return writeMeshFrom(std::move(placed), options, path, progress, summary);
}

}  // namespace morvex
