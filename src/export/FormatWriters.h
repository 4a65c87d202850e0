#pragma once

// Encoders behind writeMesh(). Each takes the mesh already placed in millimetres.

#include "export/ExportOptions.h"
#include "export/StagedFiles.h"
#include "geometry/solid/TextMesh.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace morvex {

// Binary STL: an 80-byte header, a little-endian triangle count, then per triangle its facet
// normal, three corners and a zero attribute word.
QByteArray encodeStl(const TextMesh& mesh);
// The same handed to `sink` in pieces of about a megabyte, for a file written as it is encoded.
void encodeStl(const TextMesh& mesh, const StagedFiles::ByteSink& sink);

// OBJ text referring to `mtlFileName`, with the caps in group "face" and the sides in group
// "side", each using the material of the same name, and each colour of the colour glyphs'
// layers in a group and material named for it (colourName). Each distinct position is written once and
// shared by the faces that meet there; normals are indexed apart (f v//vn).
QByteArray encodeObj(const TextMesh& mesh, const QString& mtlFileName);
QByteArray encodeMtl(const ExportOptions& options, const std::vector<ColourSpan>& colours = {});

// glTF 2.0 in metres: one mesh with a primitive per material ("face", "side", and one named for
// each colour of the colour glyphs' layers). Binary writes
// `path` alone; otherwise `path` and its companion .bin.
void writeGltf(const TextMesh& mesh, const ExportOptions& options, const QString& path, bool binary,
               StagedFiles& files);

}  // namespace morvex
