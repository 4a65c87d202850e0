// import morvex: 3D text as numpy meshes, and files written as morvex-text3d writes them.

#include "python/CommandLineExport.h"
#include "python/QtApplication.h"
#include "python/TextFields.h"

#include "export/ExportError.h"
#include "geometry/GeometryError.h"
#include "programs/text3d/CommandLine.h"
#include "programs/text3d/Text3dCommand.h"

#include <morvex/MorvexVersion.h>
#include <morvex/Text.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QFile>
#include <QRegularExpression>

#include <array>
#include <exception>
#include <optional>
#include <string>

namespace py = pybind11;

namespace morvex::python {
namespace {

// pybind11 hands a Python str over as UTF-8 bytes, and fromStdString reads them as UTF-8. This
// pair is therefore how every string crosses between Python and Qt here.
QString qString(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// A str, bytes or os.PathLike path, as the file system names it.
QString pathOf(const py::object& path)
{
    // Going through os.fsencode accepts str, bytes and any os.PathLike alike. It also keeps
    // undecodable bytes carried by a str as surrogate escapes, so QFile::decodeName receives the
    // file system's own bytes.
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    return QFile::decodeName(QByteArray::fromStdString(encoded));
}

py::list stringList(const QStringList& strings)
{
    // Turns a QStringList into a Python list of str. It is used for the written files, the bodies,
    // the faces and the notes.
    py::list out;
    for (const QString& s : strings)
        out.append(utf8(s));
    return out;
}

// Each failure becomes the Python exception a caller expects: refused values ValueError, what the
// file system refused OSError, a machine with no usable font RuntimeError.
void translateErrors()
{
    // The catch clauses are tried in order, and the first matching type decides the Python
    // exception. An exception matched by none leaves this translator, and pybind11 then tries its
    // other translators.
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            // A null exception_ptr is not rethrown, so nothing is set and the translator simply
            // returns.
            if (failure)
                std::rethrow_exception(failure);
        } catch (const TextFileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const ExportFileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const NoFontError& e) {
            PyErr_SetString(PyExc_RuntimeError, e.what());
        } catch (const TextError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const text3d::UsageError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const text3d::Text3dFailure& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const ExportError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const GeometryError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
}

// The Qt application must exist before describe looks up fonts. describe runs with the GIL still
// held and may raise py::value_error for a refused weight or alignment.
TextSolid buildSolid(const BuildArguments& arguments)
{
    ensureGuiApplication();
    const TextDescription description = describe(arguments);
    // Only the library build runs without the GIL, so other Python threads may run, or build, at
    // the same time.
    py::gil_scoped_release unlocked;
    TextSolid solid = buildText(description);
    solid.mesh(); // made here, without the lock, rather than on the first array read
    return solid;
}

// export's keyword arguments as the command line's options: `min_stroke=0.4` is
// "--min-stroke=0.4", `stencil=True` is "--stencil", and False or None leave an option out.
QStringList commandLineOptions(const py::kwargs& options)
{
    // The pattern is compiled once. A key must start with a lowercase ASCII letter and hold only
    // lowercase letters, digits and '_'. So "min_stroke" passes, while "Min" or "x=1" are refused
    // before reaching the parser.
    static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_]*$"));
    QStringList arguments;
    for (const auto& [key, value] : options) {
        const QString pythonName = qString(py::cast<std::string>(key));
        // The option is spelled with dashes, so "color_layers" becomes "color-layers".
        const QString option = QString(pythonName).replace(QLatin1Char('_'), QLatin1Char('-'));
        if (!name.match(pythonName).hasMatch())
            throw py::value_error("export: \"" + utf8(pythonName) + "\" is not an option name");
        // The test uses the dashed form, so help_all is caught as "help-all". A key such as o or
        // batch cannot redirect the export either.
        if (isProgramOption(option))
            throw py::value_error("export: \"" + utf8(pythonName) +
                                  "\" steers the morvex-text3d program, not a file; call export once per text");
        // None and False both leave the option out entirely; True is handled next.
        if (value.is_none() || (py::isinstance<py::bool_>(value) && !value.cast<bool>()))
            continue;
        // The bool test must come before the int test below: a Python bool is also an int. Without
        // this order, stencil=True would be sent as "--stencil=True".
        if (py::isinstance<py::bool_>(value)) {
            arguments += QStringLiteral("--") + option;
            continue;
        }
        QString text;
        // Numbers are written as Python's str() of them, so 2 gives "2" and 1.5 gives "1.5". A
        // path-like value is turned into its file system name. Any other type, such as a list,
        // raises TypeError naming that type.
        if (py::isinstance<py::str>(value) || py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
            text = qString(py::str(value).cast<std::string>());
        else if (py::hasattr(value, "__fspath__"))
            text = pathOf(py::reinterpret_borrow<py::object>(value));
        else
            throw py::type_error("export: " + utf8(pythonName) + " takes a str, a number or a bool, got " +
                                 py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
        // The value is joined to its option with '=', as in "--emboss=1.5". A value that begins
        // with '-' therefore stays the option's value rather than being read as another argument.
        arguments += QStringLiteral("--") + option + QLatin1Char('=') + text;
    }
    return arguments;
}

// The text, path and options are converted first, while the GIL is held, since they touch Python
// objects and may raise.
py::dict exportFile(const std::string& text, const py::object& path, const py::kwargs& options)
{
    ensureGuiApplication();
    const QString content = qString(text);
    const QString file = pathOf(path);
    const QStringList arguments = commandLineOptions(options);
    // Declared outside the block so the result outlives the released-GIL scope. The GIL is taken
    // back when unlocked is destroyed, before the dict is built.
    CommandLineExport done;
    {
        py::gil_scoped_release unlocked;
        done = exportWithArguments(content, file, arguments);
    }
    const TextExportResult& r = done.result;
    py::dict summary;
    summary["files"] = stringList(r.files);
    summary["triangles"] = r.summary.triangles;
    summary["size_mm"] = py::make_tuple(r.sizeMm.x(), r.sizeMm.y(), r.sizeMm.z());
    summary["closed"] = r.summary.closed();
    summary["bodies"] = stringList(r.bodies);
    // A negative thinnestStrokeMm means the stroke was not measured, and Python receives None
    // instead.
    summary["thinnest_stroke_mm"] = r.thinnestStrokeMm >= 0.0 ? py::object(py::float_(r.thinnestStrokeMm)) : py::none();
    summary["stroke_thickened_mm"] = r.strokeGrownMm;
    summary["faces"] = stringList(r.faces);
    summary["summary"] = utf8(done.summary);
    summary["notes"] = stringList(done.notes);
    return summary;
}

} // namespace
} // namespace morvex::python

PYBIND11_MODULE(_morvex, m)
{
    using namespace morvex;
    using namespace morvex::python;
    namespace py = pybind11;

    m.doc() = "3D text as closed meshes (numpy arrays) and as files for 3D printing and 3D tools.";
    // Python callers read the version that the module was built with, as __version__.
    m.attr("__version__") = MORVEX_VERSION_STRING;
    // Registered before any function is bound, so every call made through this module has its
    // failures translated.
    translateErrors();
    // Fonts need a Qt GUI application; made here unless the program has one.
    ensureGuiApplication();

    // Holding the class object lets defineMeshAccess add the array properties before the methods
    // below are chained on.
    py::class_<TextSolid> solid(m, "Solid", R"(A text as closed, 2-manifold solids, wound outward.

Lengths are in em (the font's size), x to the right, y up, the first base line on y = 0, the front
toward +Z. A Solid is immutable, and threads may share it. Made by build_text().)");
    defineMeshAccess(solid);
    solid
        .def_property_readonly(
            "face_name", [](const TextSolid& s) { return s.faceName().toStdString(); },
            "The face that draws the text, e.g. \"Lato Black\".")
        .def(
            "character_at",
            [](const TextSolid& s, std::array<float, 3> origin, std::array<float, 3> direction) {
                // pybind11 has already converted origin and direction to three floats before this
                // runs, so no Python object is touched while the GIL is released. A sequence of
                // the wrong length fails in pybind11's argument conversion instead.
                py::gil_scoped_release unlocked;
                return s.characterAt(QVector3D(origin[0], origin[1], origin[2]),
                                     QVector3D(direction[0], direction[1], direction[2]));
            },
            py::arg("origin"), py::arg("direction"),
            R"(The index in the text (UTF-16 units) of the character that the ray origin + t * direction,
t >= 0, meets first, in the solid's own space; -1 when it meets none.)")
        .def(
            "save",
            [](const TextSolid& s, const py::object& path, std::optional<double> capHeightMm,
               std::optional<std::string> color, std::optional<std::string> sideColor, std::optional<bool> overwrite) {
                SaveArguments a;
                a.capHeightMm = capHeightMm;
                if (color)
                    a.faceColor = qString(*color);
                if (sideColor)
                    a.sideColor = qString(*sideColor);
                a.overwrite = overwrite;
                // The options and path are converted with the GIL held: colourNamed may raise
                // ValueError, and pathOf calls into Python's os module.
                const TextFileOptions options = fileOptions(a);
                const QString file = pathOf(path);
                QStringList written;
                {
                    py::gil_scoped_release unlocked;
                    // Only the write itself runs unlocked; the list of files becomes Python
                    // strings after the lock is back.
                    written = s.save(file, options);
                }
                return stringList(written);
            },
            py::arg("path"), py::kw_only(), py::arg("cap_height_mm") = py::none(), py::arg("color") = py::none(),
            py::arg("side_color") = py::none(), py::arg("overwrite") = py::none(),
            R"(Writes the mesh in millimetres (base line on y = 0, back on z = 0) as STL, OBJ + MTL, glTF
(.glb, or .gltf + .bin) or 3MF, by the path's extension, and returns the files written. The
capital letters are cap_height_mm high (10); color and side_color are #rgb, #rrggbb or a name;
overwrite=False refuses an existing file. All files or none are written. Raises ValueError for a
refused value, OSError when the file cannot be written.)")
        .def(
            "__len__", [](const TextSolid& s) { return s.mesh().triangleCount(); }, "The number of triangles.")
        .def("__repr__", [](const TextSolid& s) {
            // The mesh is made on demand here if no earlier call made it; the text reads
            // "<morvex.Solid N triangles, face name>".
            return "<morvex.Solid " + std::to_string(s.mesh().triangleCount()) + " triangles, " +
                   s.faceName().toStdString() + ">";
        });

    m.def(
        "build_text",
        [](const std::string& text, std::optional<std::string> font, std::optional<int> weight,
           std::optional<bool> italic, std::optional<double> extrusion, std::optional<double> depth,
           std::optional<double> bevelSize,
           std::optional<double> bevelDepth, std::optional<int> bevelSegments, std::optional<int> quality,
           std::optional<std::string> align, std::optional<double> wrap, std::optional<double> lineSpacing,
           std::optional<double> letterSpacing, std::optional<double> smoothAngle, std::optional<bool> monochrome,
           std::optional<int> palette) {
            BuildArguments a;
            a.text = QString::fromStdString(text);
            if (font)
                a.font = QString::fromStdString(*font);
            a.weight = weight;
            a.italic = italic;
            // Both names given at once are refused. Otherwise whichever was given is used, and
            // with neither the optional stays empty and the default extrusion holds.
            if (extrusion && depth)
                throw py::value_error("extrusion: give extrusion or its old name depth, not both");
            a.extrusion = extrusion ? extrusion : depth;
            a.bevelSize = bevelSize;
            a.bevelDepth = bevelDepth;
            a.bevelSegments = bevelSegments;
            a.quality = quality;
            if (align)
                a.align = QString::fromStdString(*align);
            a.wrap = wrap;
            a.lineSpacing = lineSpacing;
            a.letterSpacing = letterSpacing;
            a.smoothAngle = smoothAngle;
            a.monochrome = monochrome;
            a.palette = palette;
            // The arguments are only gathered here; range checks and the font lookup happen in
            // buildSolid through describe.
            return buildSolid(a);
        },
        py::arg("text"), py::kw_only(), py::arg("font") = py::none(), py::arg("weight") = py::none(),
        py::arg("italic") = py::none(), py::arg("extrusion") = py::none(), py::arg("depth") = py::none(),
        py::arg("bevel_size") = py::none(),
        py::arg("bevel_depth") = py::none(), py::arg("bevel_segments") = py::none(), py::arg("quality") = py::none(),
        py::arg("align") = py::none(), py::arg("wrap") = py::none(), py::arg("line_spacing") = py::none(),
        py::arg("letter_spacing") = py::none(), py::arg("smooth_angle") = py::none(),
        py::arg("monochrome") = py::none(), py::arg("palette") = py::none(),
        R"(Builds text as a closed 3D Solid. Lengths are in em; None keeps the default.

text: lines part at "\n" (or CR, U+2028, U+2029).
font: a family name (default: the heaviest installed sans); weight 100..900; italic.
extrusion: front to back, 0.01..10 (0.3); depth is its old name. bevel_size, bevel_depth: 0..1 (0: no bevel); bevel_segments 1..16 (1, a chamfer).
quality: curve smoothness 1..10 (5). align: "left", "center" or "right" (left).
wrap: wrap width at word boundaries, 0..100000 (0: none). line_spacing: a factor of the line height,
0.1..10 (1). letter_spacing: -1..10 (0). smooth_angle: walls shade smooth below it, 0..180 degrees (35).
monochrome: colour fonts' glyphs as plain outlines (False: a solid per layer in the font's colours).
palette: which of a colour font's palettes colours them, 0..65535 (0).

Raises ValueError naming a refused value. Releases the GIL while it builds; threads may call it at once.)");

    // Any keyword beyond text and path reaches exportFile's kwargs, where commandLineOptions turns
    // it into a command-line option.
    m.def("export", &exportFile, py::arg("text"), py::arg("path"),
          R"(Writes text to path exactly as the morvex-text3d command line does, and returns its summary.

Every option of morvex-text3d is a keyword under its name with '_' for '-': font="DejaVu Sans",
extrusion="3mm", plate="rounded", emboss=1.5, stencil=True, color_layers=2, min_stroke=0.4, arc=40,
force=True, ... A bool turns a flag on (False or None leaves an option out); numbers and strings are
the option's value as the command line reads it (lengths may carry units: "3mm", "0.3em"). The
format comes from the path's extension or format=. The text is taken as it is: "\n" is a new line.

Returns a dict: files (written, the main file first), triangles, size_mm (x, y, z), closed, bodies
(by name: "plate", "text", "text-top"), thinnest_stroke_mm (None when not measured),
stroke_thickened_mm, faces (the faces that drew the text), summary (the command line's summary
line) and notes (what it would say on standard error: a stand-in face, a stroke too thin).

Raises ValueError with the command line's message for a refused option or value, or a text it will
not write (unknown font, nothing to draw, over a limit); OSError when the path cannot be used
(missing directory, an existing file without force=True) or the write fails. Nothing is
half-written. Releases the GIL while it works; threads may call it at once.)");
}
