#pragma once

// Writing extruded text to mesh files for 3D printing and 3D tools.
//   ExportOptions   format, scale (mm per em), colours, origin, overwrite
//   inFileUnits     em mesh -> millimetres, base line on y = 0, back on z = 0, front toward +Z
//   writeMesh       places, encodes (STL, OBJ + MTL, GLB, glTF + BIN) and writes all files or none
//   summarizeMesh   triangles, size and whether the mesh is closed, for reports and checks

#include "export/ExportOptions.h"
#include "export/MeshSummary.h"
#include "geometry/solid/TextMesh.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace morvex {

// Told the step a write is about to take ("placing", "encoding", "writing", "committing");
// throwing from it abandons the write and leaves no file behind.
using ExportProgress = std::function<void(const char* step)>;

// Writes `emMesh` (em units, as the geometry builds it) to `path` in options.format, with the
// companion file the format needs beside it. Either every file is written in full or none is
// touched. Returns the paths written, the main file first, and sets `summary` (when given) to
// what a reader finds in them. Throws ExportError naming the path and the cause: an empty
// mesh, a path that is a directory, a missing or read-only directory, an existing file when
// options.overwrite is false, or a failed write; UnsolidMeshError (export/SolidInFile.h) when
// the mesh is not a closed solid in the file's own numbers.
QStringList writeMesh(const TextMesh& emMesh, const ExportOptions& options, const QString& path,
                      const ExportProgress& progress = {}, MeshSummary* summary = nullptr);

// The same for a mesh already in file units (inFileUnits); options.millimetresPerEm and
// options.origin are not used.
QStringList writePlacedMesh(const TextMesh& placed, const ExportOptions& options, const QString& path,
                            const ExportProgress& progress = {}, MeshSummary* summary = nullptr);
QStringList writePlacedMesh(TextMesh&& placed, const ExportOptions& options, const QString& path,
                            const ExportProgress& progress = {}, MeshSummary* summary = nullptr);

}  // namespace morvex
