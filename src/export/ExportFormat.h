#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace morvex {

enum class ExportFormat {
    Stl,   // binary STL, millimetres
    Obj,   // Wavefront OBJ with an MTL beside it, millimetres
    Glb,   // binary glTF 2.0, metres
    Gltf,  // glTF 2.0 JSON with a .bin beside it, metres
    ThreeMf, // 3MF package, millimetres, one coloured body per part of the print
};

// "stl", "obj", "glb", "gltf" or "3mf", any case.
std::optional<ExportFormat> exportFormatFromName(QStringView name);
// By the path's extension.
std::optional<ExportFormat> exportFormatFromPath(const QString& path);
QString exportFormatName(ExportFormat format);

// The file written beside `path` for this format (the .mtl of an OBJ, the .bin of a .gltf):
// the same name with the other extension. Empty when the format writes one file.
QString companionPath(ExportFormat format, const QString& path);

}  // namespace morvex
