#pragma once

// The one place the module reads and writes the fields of the text library's value types
// (the description, the file options, the mesh and its ranges).

#include <morvex/Text.h>

#include <pybind11/pybind11.h>

#include <QString>

#include <optional>

namespace morvex::python {

// build_text's keyword arguments; an empty one keeps the description's default.
struct BuildArguments {
    QString text;
    std::optional<QString> font;
    std::optional<int> weight;
    std::optional<bool> italic;
    std::optional<double> extrusion;
    std::optional<double> bevelSize;
    std::optional<double> bevelDepth;
    std::optional<int> bevelSegments;
    std::optional<int> quality;
    std::optional<QString> align;
    std::optional<double> wrap;
    std::optional<double> lineSpacing;
    std::optional<double> letterSpacing;
    std::optional<double> smoothAngle;
    std::optional<bool> monochrome;
    std::optional<int> palette;
};

// Throws pybind11::value_error for an alignment other than left, center or right.
TextDescription describe(const BuildArguments& arguments);

// Solid.save's keyword arguments.
struct SaveArguments {
    std::optional<double> capHeightMm;
    std::optional<QString> faceColor;
    std::optional<QString> sideColor;
    std::optional<bool> overwrite;
};

// Throws pybind11::value_error for a colour that is not an opaque colour.
TextFileOptions fileOptions(const SaveArguments& arguments);

// Solid's mesh as read-only numpy arrays over the solid's own memory (each array keeps its
// Solid alive), its ranges in triangles, and its bounds.
void defineMeshAccess(pybind11::class_<TextSolid>& solid);

} // namespace morvex::python
