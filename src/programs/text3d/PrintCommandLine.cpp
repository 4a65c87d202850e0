/*
 * Registers the print and batch options on a QCommandLineParser from one table, then turns their
 * values into a PrintOptions or a batch file name. parsePrintOptions reads each value and then
 * refuses combinations that conflict or would do nothing, each as a UsageError naming the option.
 * The order of these checks decides which message a user sees first. Only after its own checks
 * does it read the logo file and pass the result to checkPrintOptions, whose ExportError it
 * rethrows as a UsageError.
 */
#include "programs/text3d/PrintCommandLine.h"

#include "base/Limits.h"
#include "export/ExportError.h"
#include "export/LogoDrawing.h"
#include "programs/text3d/CommandLine.h"

#include <QRegularExpression>

#include <cmath>
#include <string>

namespace morvex::text3d {
namespace {

// One row per option: addPrintOptions registers exactly these rows, and parsePrintOptions reads
// them back by the same names.
struct PrintOptionRow {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* description;
};

// The descriptions become help text; the defaults they quote are those of PrintOptions, which
// parsePrintOptions passes as fallbacks, not values kept in this table.
constexpr PrintOptionRow kPrintOptions[] = {
    {"plate", "rect|rounded|capsule|circle", "Put the letters on a plate of this shape."},
    {"margin", "MM", "Plate margin around the letters, in millimetres (default 3)."},
    {"plate-thickness", "MM", "Plate thickness in millimetres (default 2)."},
    {"corner-radius", "MM", "Corner radius of a rounded plate in millimetres (default 3)."},
    {"hole", "MM", "A round through-hole of this diameter in the plate before the text (a keyring hole)."},
    {"fit", "WxH", "Letters as large as fit the whole print, plate included, within W by H millimetres."},
    {"plate-color", "COLOR", "Plate colour (default #303030)."},
    {"emboss", "MM", "Letters stand this high on the plate (the default with a plate; default height: --extrusion)."},
    {"engrave", "MM", "Cut the letters this deep into the plate instead (less than its thickness)."},
    {"stencil", nullptr, "Cut the letters through the plate, with bridges that hold its loose pieces."},
    {"bridge", "MM", "Width of the stencil's bridges in millimetres (default 1)."},
    {"color-layers", "N", "The letters' top N layers become a body of their own, in the face colour."},
    {"layer-height", "MM", "Layer height: snaps the letters' height, the plate and the engraving to whole layers."},
    {"arc", "RADIUS", "Lay each line along a circle of RADIUS mm, letters upright (negative: inside the circle, along its bottom)."},
    {"cylinder", "DIAMETER", "Wrap the text round a cylinder of DIAMETER mm standing on Z, letters standing out of its surface (sunk into it with --engrave); with --plate rect the tube itself, --plate-thickness thick."},
    {"logo", "FILE.svg", "Put the SVG drawing's filled shapes and strokes before the text, standing as the letters do, one body per colour."},
    {"logo-height", "MM", "The logo's height in millimetres (default: the capital height)."},
    {"logo-color", "COLOR", "The whole logo in this one colour, one body."},
    {"min-stroke", "MM", "Thicken strokes thinner than MM (e.g. the nozzle width) and say by how much."},
    {"batch", "FILE", "One text per line of FILE (- for standard input); -o is a template with {n} (line number) and {text}."},
    {"jobs", "N", "Threads for --batch (default: one per core)."},
    {"split", nullptr, "Write each body as its own STL: NAME-plate.stl, NAME-text.stl, ..."},
};

std::string text(const QString& s)
{
    return s.toStdString();
}

// Reads an option as millimetres in 0..kMaxObjectSizeMm, or returns `fallback` when the option is
// absent. Zero passes, so options that need a positive value test for 0 after the call. A repeated
// option is refused rather than one of its values being picked. Example: --margin 2.5 gives 2.5,
// while --margin -1, --margin abc and --margin inf each throw.
double millimetres(const QCommandLineParser& parser, const char* name, double fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return fallback;
    if (parser.values(option).size() > 1)
        throw UsageError("--" + std::string(name) + " is given more than once");
    const QString value = parser.value(option);
    bool ok = false;
    const double n = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n))
        throw UsageError("--" + std::string(name) + ": expected a number of millimetres, got \"" + text(value) + "\"");
    if (n < 0.0 || n > kMaxObjectSizeMm)
        throw UsageError("--" + std::string(name) + ": " + text(value) + " is out of range 0.." +
                         std::to_string(static_cast<int>(kMaxObjectSizeMm)) + " mm");
    return n;
}

}  // namespace

// Rows with a value name take a value; rows with nullptr (stencil, split) become flags that only
// isSet reports.
void addPrintOptions(QCommandLineParser& parser)
{
    for (const PrintOptionRow& row : kPrintOptions) {
        QCommandLineOption option(QString::fromLatin1(row.name), QString::fromUtf8(row.description));
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(option);
    }
}

PrintOptions parsePrintOptions(const QCommandLineParser& parser)
{
    PrintOptions p;
    // The shape is matched after trimming and lowering, so " Rounded " works, and "rectangle" is
    // accepted beside "rect".
    if (parser.isSet(QStringLiteral("plate"))) {
        const QString shape = parser.value(QStringLiteral("plate")).trimmed().toLower();
        if (shape == QLatin1String("rect") || shape == QLatin1String("rectangle"))
            p.plate = PlateShape::Rectangle;
        else if (shape == QLatin1String("rounded"))
            p.plate = PlateShape::Rounded;
        else if (shape == QLatin1String("capsule"))
            p.plate = PlateShape::Capsule;
        else if (shape == QLatin1String("circle"))
            p.plate = PlateShape::Circle;
        else
            throw UsageError("--plate: expected rect, rounded, capsule or circle, got \"" +
                             text(parser.value(QStringLiteral("plate"))) + "\"");
    }
    // Options with a PrintOptions default pass it as the fallback, so an absent option keeps it;
    // the rest fall back to 0.
    p.marginMm = millimetres(parser, "margin", p.marginMm);
    p.plateThicknessMm = millimetres(parser, "plate-thickness", p.plateThicknessMm);
    p.cornerRadiusMm = millimetres(parser, "corner-radius", p.cornerRadiusMm);
    p.embossMm = millimetres(parser, "emboss", 0.0);
    p.engraveMm = millimetres(parser, "engrave", 0.0);
    p.layerHeightMm = millimetres(parser, "layer-height", 0.0);
    p.bridgeMm = millimetres(parser, "bridge", p.bridgeMm);
    p.minStrokeMm = millimetres(parser, "min-stroke", 0.0);
    p.holeMm = millimetres(parser, "hole", 0.0);
    if (parser.isSet(QStringLiteral("fit"))) {
        const QString value = parser.value(QStringLiteral("fit"));
        // Splits on 'x' or the multiplication sign with any spaces around it, after lowering, so
        // "60x20", "60 X 20" and "60×20" all give two sides. Any other count of sides leaves both
        // flags false and fails below.
        const QStringList sides = value.trimmed().toLower().split(QRegularExpression(QStringLiteral("\\s*[x\u00d7]\\s*")));
        bool okWidth = false, okHeight = false;
        if (sides.size() == 2) {
            p.fitWidthMm = sides[0].toDouble(&okWidth);
            p.fitHeightMm = sides[1].toDouble(&okHeight);
        }
        // Written as !(w > 0) so that a NaN side fails too; "60x0" and "60x20x5" are both refused.
        if (!okWidth || !okHeight || !(p.fitWidthMm > 0.0) || !(p.fitHeightMm > 0.0) ||
            p.fitWidthMm > kMaxObjectSizeMm || p.fitHeightMm > kMaxObjectSizeMm)
            throw UsageError("--fit: expected a box as WIDTHxHEIGHT in millimetres, each above 0 and up to " +
                             std::to_string(static_cast<int>(kMaxObjectSizeMm)) + " (60x20), got \"" + text(value) + "\"");
        // --height belongs to the main command line; it is read here only to refuse it beside
        // --fit, which sets the height itself.
        if (parser.isSet(QStringLiteral("height")))
            throw UsageError("--fit chooses the letters' height: leave out --height");
    }
    // millimetres() lets 0 through, so a zero diameter is refused here by hand; the same holds for
    // --cylinder and --logo-height below.
    if (parser.isSet(QStringLiteral("hole")) && p.holeMm == 0.0)
        throw UsageError("--hole " + text(parser.value(QStringLiteral("hole"))) + ": a hole needs a diameter above 0");
    // Read without millimetres() because a negative radius is allowed (text inside the circle) and
    // no upper bound applies. Only 0 and non-finite values are refused.
    if (parser.isSet(QStringLiteral("arc"))) {
        const QString value = parser.value(QStringLiteral("arc"));
        bool ok = false;
        p.arcRadiusMm = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(p.arcRadiusMm) || p.arcRadiusMm == 0.0)
            throw UsageError("--arc: expected a radius in millimetres other than 0, got \"" + text(value) + "\"");
    }
    p.cylinderDiameterMm = millimetres(parser, "cylinder", 0.0);
    p.logoHeightMm = millimetres(parser, "logo-height", 0.0);
    if (parser.isSet(QStringLiteral("logo-height")) && p.logoHeightMm == 0.0)
        throw UsageError("--logo-height " + text(parser.value(QStringLiteral("logo-height"))) +
                         ": a logo needs a height above 0");
    if (parser.isSet(QStringLiteral("logo-color"))) {
        const QString value = parser.value(QStringLiteral("logo-color"));
        const QColor c = QColor::fromString(value.trimmed());
        // The logo colour must be fully opaque: "#80ff0000" parses as a valid colour but has alpha
        // 128, so it is refused.
        if (!c.isValid() || c.alpha() != 255)
            throw UsageError("--logo-color: \"" + text(value) + "\" is not an opaque colour (use #rrggbb or a name)");
        p.logoColor = c.toRgb();
    }
    // These presence checks come after the values were parsed, so a bad --logo-height value is
    // reported before the missing --logo.
    for (const char* name : {"logo-height", "logo-color"}) {
        if (parser.isSet(QString::fromLatin1(name)) && !parser.isSet(QStringLiteral("logo")))
            throw UsageError("--" + std::string(name) + " shapes a logo: give --logo too");
    }
    if (parser.isSet(QStringLiteral("cylinder")) && p.cylinderDiameterMm == 0.0)
        throw UsageError("--cylinder " + text(parser.value(QStringLiteral("cylinder"))) +
                         ": a cylinder needs a diameter above 0");
    // Checked by presence, not value: even --bridge 1 without --stencil is refused.
    if (parser.isSet(QStringLiteral("bridge")) && !parser.isSet(QStringLiteral("stencil")))
        throw UsageError("--bridge sets the stencil's bridges: give --stencil too");
    p.stencil = parser.isSet(QStringLiteral("stencil"));
    p.split = parser.isSet(QStringLiteral("split"));
    // Both reliefs together are refused before engrave sets the relief; with neither given,
    // p.relief keeps its PrintOptions default.
    if (parser.isSet(QStringLiteral("emboss")) && parser.isSet(QStringLiteral("engrave")))
        throw UsageError("--emboss and --engrave exclude each other: letters stand on the plate or are cut into it");
    if (parser.isSet(QStringLiteral("engrave")))
        p.relief = Relief::Engrave;
    // A stencil already cuts through the plate, so neither relief option may come with it.
    if (p.stencil && (parser.isSet(QStringLiteral("emboss")) || parser.isSet(QStringLiteral("engrave"))))
        throw UsageError("--stencil cuts the letters through the plate; leave out --emboss and --engrave");
    if (parser.isSet(QStringLiteral("color-layers"))) {
        const QString value = parser.value(QStringLiteral("color-layers"));
        bool ok = false;
        p.colorLayers = value.trimmed().toInt(&ok);
        // Must be a whole number in range: "2.5", "0" and anything above kMaxColorLayers fail.
        if (!ok || p.colorLayers < 1 || p.colorLayers > kMaxColorLayers)
            throw UsageError("--color-layers: expected a whole number 1.." + std::to_string(kMaxColorLayers) + ", got \"" +
                             text(value) + "\"");
    }
    if (parser.isSet(QStringLiteral("plate-color"))) {
        const QString value = parser.value(QStringLiteral("plate-color"));
        const QColor c = QColor::fromString(value.trimmed());
        // Unlike --logo-color, a plate colour only has to be valid; its alpha is not checked here.
        if (!c.isValid())
            throw UsageError("--plate-color: \"" + text(value) + "\" is not a colour (use #rrggbb or a name)");
        p.plateColor = c.toRgb();
    }
    // Each of these only shapes a plate, so any of them without --plate is refused; their values
    // have already been checked above.
    for (const char* name : {"margin", "plate-thickness", "corner-radius", "plate-color", "emboss", "engrave", "hole"}) {
        if (parser.isSet(QString::fromLatin1(name)) && p.plate == PlateShape::None)
            throw UsageError("--" + std::string(name) + " shapes a plate: give --plate too");
    }
    // Options that would change nothing are refused rather than silently dropped.
    if (parser.isSet(QStringLiteral("corner-radius")) && p.plate != PlateShape::None && p.plate != PlateShape::Rounded)
        throw UsageError("--corner-radius rounds the corners of --plate rounded; a " +
                         text(parser.value(QStringLiteral("plate")).trimmed()) +
                         " plate has none (a capsule's ends and a circle are round already)");
    // Zero emboss is refused only here, after the plate check, so "--emboss 0" without --plate
    // reports the missing plate first.
    if (parser.isSet(QStringLiteral("emboss")) && p.embossMm == 0.0)
        throw UsageError("--emboss " + text(parser.value(QStringLiteral("emboss"))) +
                         ": the letters need some height above the plate (leave out --emboss for the text's depth)");
    // A logo file that cannot be used is a failure (ExportError), not a usage error.
    if (parser.isSet(QStringLiteral("logo"))) {
        // --logo is not read through millimetres(), so a repeated --logo is caught by hand.
        if (parser.values(QStringLiteral("logo")).size() > 1)
            throw UsageError("--logo is given more than once");
        // Read outside the try below, so a failure to read the drawing propagates unchanged.
        p.logo = LogoDrawing::read(parser.value(QStringLiteral("logo")));
    }
    // checkPrintOptions reports its conflicts as ExportError; they are rethrown as UsageError with
    // the same text, so they count as command-line mistakes.
    try {
        checkPrintOptions(p);
    } catch (const ExportError& e) {
        throw UsageError(e.what());
    }
    return p;
}

// Returns the batch file name; `jobs` is written only when --jobs is given and otherwise keeps the
// caller's value.
QString parseBatchOptions(const QCommandLineParser& parser, const QStringList& positional, int& jobs)
{
    const QString batch = QStringLiteral("batch");
    if (!parser.isSet(batch)) {
        if (parser.isSet(QStringLiteral("jobs")))
            throw UsageError("--jobs sets the threads of a batch: give --batch too");
        return {};
    }
    if (parser.values(batch).size() > 1)
        throw UsageError("--batch is given more than once");
    // An empty value, as in "--batch=", is refused; "-" passes and stands for standard input, as
    // the option's help says.
    if (parser.value(batch).isEmpty())
        throw UsageError("--batch: no file given (- reads standard input)");
    // With --batch the texts come from the file, so a positional TEXT would go unused and is
    // refused instead.
    if (!positional.isEmpty())
        throw UsageError("--batch reads the texts from a file; give no TEXT");
    if (parser.isSet(QStringLiteral("jobs"))) {
        bool ok = false;
        jobs = parser.value(QStringLiteral("jobs")).trimmed().toInt(&ok);
        // "0", "-2", "4.5" and anything above kMaxBatchJobs are refused.
        if (!ok || jobs < 1 || jobs > kMaxBatchJobs)
            throw UsageError("--jobs: expected a whole number 1.." + std::to_string(kMaxBatchJobs) + ", got \"" +
                             text(parser.value(QStringLiteral("jobs"))) + "\"");
    }
    return parser.value(batch);
}

}  // namespace morvex::text3d
