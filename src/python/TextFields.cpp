/*
 * Converts Python keyword values into the library's text description and file options, and exposes
 * a built solid's mesh to numpy. describe and fileOptions set only the fields the caller gave and
 * leave the library's defaults for the rest. They raise ValueError for a weight, alignment or
 * colour they refuse. defineMeshAccess attaches the Solid's array properties. Positions, normals
 * and indices are read-only views over the mesh's own storage, kept alive by the Python Solid. The
 * per-character tables are fresh arrays filled on each read.
 */
#include "python/TextFields.h"

#include "geometry/layout/FontResolver.h"
#include "programs/text3d/ColourValue.h"

#include <pybind11/numpy.h>

#include <array>
#include <string>

namespace py = pybind11;

namespace morvex::python {
namespace {

Qt::Alignment alignmentNamed(const QString& name)
{
    // Only these names are taken, with "centre" as a second spelling of "center"; anything else,
    // such as "middle" or "Left", raises ValueError naming the value given.
    if (name == QLatin1String("left"))
        return Qt::AlignLeft;
    if (name == QLatin1String("center") || name == QLatin1String("centre"))
        return Qt::AlignHCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight;
    throw py::value_error("align: expected left, center or right, got \"" + name.toStdString() + "\"");
}

// parseColour gives its reason through whyNot, and the option's Python name is put in front of it.
// A bad side colour thus reads "side_color: " followed by that reason.
QColor colourNamed(const char* option, const QString& name)
{
    std::string whyNot;
    const std::optional<QColor> colour = text3d::parseColour(name, whyNot);
    if (!colour)
        throw py::value_error(std::string(option) + ": " + whyNot);
    return *colour;
}

// A read-only array over `count` rows of `Columns` values at `data`, which `owner` keeps alive.
template <typename T, std::size_t Columns>
py::array rows(const T* data, std::size_t count, py::handle owner)
{
    // No data is copied: the row stride is Columns * sizeof(T), so 12 bytes for three floats, and
    // the element stride is sizeof(T). Passing owner as the array's base keeps that Python object,
    // and with it the storage at data, alive for as long as the array lives.
    py::array_t<T> array({count, Columns}, {Columns * sizeof(T), sizeof(T)}, data, owner);
    // Clearing the writeable flag stops Python code from writing through the view into the mesh
    // that the Solid shares with every other reader.
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

// Index ranges as triangle ranges: indices[r.start:r.stop] are its rows of `indices`.
py::object triangles(const IndexRange& range)
{
    // Offsets into the index buffer become triangle rows by dividing by 3. For example, first 30
    // and count 60 give range(10, 30), which slices indices[10:30].
    return py::module_::import("builtins").attr("range")(range.first / 3, (range.first + range.count) / 3);
}

py::tuple point(const QVector3D& p)
{
    return py::make_tuple(p.x(), p.y(), p.z());
}

} // namespace

TextDescription describe(const BuildArguments& a)
{
    TextDescription d;
    d.setText(a.text);
    // No family: the command line's default, the heaviest installed sans; a weight alone weighs
    // the family that stands in, as on the command line.
    QFont font{QStringList{a.font ? *a.font : a.weight ? standInFamily() : QString()}};
    if (a.weight) {
        // Any whole value in 100..900 is cast straight to QFont::Weight, so an in-between value
        // such as 650 is passed on as it is; 99 or 901 raise ValueError.
        if (*a.weight < 100 || *a.weight > 900)
            throw py::value_error("weight: " + std::to_string(*a.weight) + " is out of range 100..900");
        font.setWeight(static_cast<QFont::Weight>(*a.weight));
    }
    if (a.italic)
        font.setItalic(*a.italic);
    // The font is handed over only after weight and italic are set on it, so those two reach the
    // description.
    d.setFont(font);
    if (a.extrusion)
        d.setExtrusion(*a.extrusion);
    if (a.bevelSize)
        d.setBevelSize(*a.bevelSize);
    if (a.bevelDepth)
        d.setBevelDepth(*a.bevelDepth);
    if (a.bevelSegments)
        d.setBevelSegments(*a.bevelSegments);
    if (a.quality)
        d.setQuality(*a.quality);
    if (a.align)
        d.setAlignment(alignmentNamed(*a.align));
    // Each field is tested for presence, not for its value, so wrap=0 or palette=0 is still set
    // explicitly rather than left out.
    if (a.wrap)
        d.setWrapWidth(*a.wrap);
    if (a.lineSpacing)
        d.setLineSpacing(*a.lineSpacing);
    if (a.letterSpacing)
        d.setLetterSpacing(*a.letterSpacing);
    if (a.smoothAngle)
        d.setSmoothAngle(*a.smoothAngle);
    if (a.monochrome)
        d.setMonochrome(*a.monochrome);
    if (a.palette)
        d.setColorPalette(*a.palette);
    return d;
}

TextFileOptions fileOptions(const SaveArguments& a)
{
    TextFileOptions options;
    if (a.capHeightMm)
        options.setCapHeightMm(*a.capHeightMm);
    if (a.faceColor)
        options.setFaceColor(colourNamed("color", *a.faceColor));
    if (a.sideColor)
        options.setSideColor(colourNamed("side_color", *a.sideColor));
    if (a.overwrite)
        options.setOverwrite(*a.overwrite);
    return options;
}

void defineMeshAccess(py::class_<TextSolid>& solid)
{
    solid
        .def_property_readonly(
            "positions",
            [](py::object self) {
                // self stays a Python object so it can be the array's owner: the array then holds
                // a reference to the Solid, whose mesh owns the floats it views.
                const TextMeshData& m = self.cast<const TextSolid&>().mesh();
                return rows<float, 3>(m.positions().data(), m.vertexCount(), self);
            },
            "Vertex positions in em, an N x 3 float32 array (read-only).")
        .def_property_readonly(
            "normals",
            [](py::object self) {
                const TextMeshData& m = self.cast<const TextSolid&>().mesh();
                return rows<float, 3>(m.normals().data(), m.vertexCount(), self);
            },
            "Unit vertex normals, an N x 3 float32 array (read-only).")
        .def_property_readonly(
            "indices",
            [](py::object self) {
                const TextMeshData& m = self.cast<const TextSolid&>().mesh();
                // The index buffer is viewed as triangleCount rows of three, so M x 3 as long as
                // the buffer holds exactly three indices per triangle.
                return rows<std::uint32_t, 3>(m.indices().data(), m.triangleCount(), self);
            },
            "Triangles as rows of three vertex indices, an M x 3 uint32 array (read-only), wound "
            "counter-clockwise seen from outside.")
        .def_property_readonly(
            "faces", [](const TextSolid& s) { return triangles(s.mesh().faces()); },
            "The caps' triangles (the face material): a range of rows of `indices`.")
        .def_property_readonly(
            "sides", [](const TextSolid& s) { return triangles(s.mesh().sides()); },
            "The walls' and bevels' triangles (the side material): a range of rows of `indices`.")
        .def_property_readonly(
            "character_ranges",
            [](const TextSolid& s) {
                const std::vector<CharacterMesh>& characters = s.mesh().characters();
                // Unlike the vertex arrays, this table is a new array filled on each read. Index
                // offsets are divided by 3 to give triangle rows: faces.first 90 and count 36
                // become row 30 and 12 triangles.
                py::array_t<std::uint32_t> out({characters.size(), std::size_t(4)});
                auto view = out.mutable_unchecked<2>();
                for (std::size_t i = 0; i < characters.size(); ++i) {
                    view(i, 0) = characters[i].faces.first / 3;
                    view(i, 1) = characters[i].faces.count / 3;
                    view(i, 2) = characters[i].sides.first / 3;
                    view(i, 3) = characters[i].sides.count / 3;
                }
                return out;
            },
            "One row per UTF-16 unit of the text: first face triangle, face triangle count, first "
            "side triangle, side triangle count (rows of `indices`), a K x 4 uint32 array. Together "
            "the rows cover every triangle exactly once; spaces and line breaks have none.")
        .def_property_readonly(
            "character_bounds",
            [](const TextSolid& s) {
                const std::vector<CharacterMesh>& characters = s.mesh().characters();
                // A fresh K x 2 x 3 array; the middle axis picks the corner, 0 for min and 1 for
                // max.
                py::array_t<float> out({characters.size(), std::size_t(2), std::size_t(3)});
                auto view = out.mutable_unchecked<3>();
                for (std::size_t i = 0; i < characters.size(); ++i) {
                    // Putting the two corners in an array lets the loop below index them by
                    // number, copying x, y and z of each into the view.
                    const std::array<QVector3D, 2> box{characters[i].boundsMin, characters[i].boundsMax};
                    for (int corner = 0; corner < 2; ++corner)
                        for (int axis = 0; axis < 3; ++axis)
                            view(i, corner, axis) = box[corner][axis];
                }
                return out;
            },
            "Each character's box, a K x 2 x 3 float32 array of (min, max) corners in em; min > max "
            "for a character that draws nothing.")
        .def_property_readonly(
            "bounds",
            [](const TextSolid& s) { return py::make_tuple(point(s.mesh().boundsMin()), point(s.mesh().boundsMax())); },
            "The mesh's box as ((min x, y, z), (max x, y, z)) in em; min > max for an empty mesh.")
        .def_property_readonly(
            "text", [](const TextSolid& s) { return s.description().text().toStdString(); }, "The text as built.");
}

} // namespace morvex::python
