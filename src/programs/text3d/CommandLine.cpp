/*
 * Builds the option table for morvex-text3d, parses a command line into a Text3dRequest, and turns
 * its lengths into em once the font is known. setUpParser serves both parsing and the help texts,
 * so both list the same options. parseCommandLine checks what needs no font (whole numbers,
 * colours, units, em ranges) and throws UsageError naming the option. lengthsInEm is called again
 * later with the real millimetres per em and line height, to check lengths given in other units.
 * Help, help-all and version end parsing before any other option is read.
 */
#include "programs/text3d/CommandLine.h"

#include "programs/text3d/PrintCommandLine.h"
#include "model/Property.h"
#include "programs/text3d/ColourValue.h"

#include <QCommandLineParser>

#include <cmath>

namespace morvex::text3d {
namespace {

// UsageError takes a std::string, so every message built here goes through this.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Options that take a value: name, value name, description. Order is the help's order.
struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* description;
    const char* alias = nullptr; // an older name that still works
};

// setUpParser and the repeat check in parseCommandLine both walk this table; options added by
// addPrintOptions are not part of it, so that repeat check does not cover them.
constexpr OptionRow kOptions[] = {
    {"o", "FILE", "Write the mesh to FILE (required). Its extension names the format unless --format is given."},
    {"font", "FAMILY", "Font family (default: the heaviest installed sans)."},
    {"weight", "100..900", "Font weight: 400 normal, 700 bold, 900 black (default: 400 with --font, "
                           "else the default family's heaviest)."},
    {"italic", nullptr, "Italic face."},
    {"extrusion", "LENGTH", "Extrusion depth, front to back: em, or with a unit (3mm, 0.3em; default 0.3 em).", "depth"},
    {"bevel-size", "LENGTH", "How far bevels reach into the letters (em, or 1mm...; default 0: no bevel)."},
    {"bevel-depth", "LENGTH", "How far bevels reach along the depth (em, or 1mm...; default 0: no bevel)."},
    {"bevel-segments", "N", "Bevel steps: 1 is a chamfer, more round it (default 1)."},
    {"quality", "1..10", "Curve smoothness (default 5)."},
    {"align", "left|center|right", "Line alignment; also where x = 0 lies (default left)."},
    {"height", "LENGTH", "Height of the capital letters: mm, or 2cm, 1in (default 10)."},
    {"line-spacing", "FACTOR|LENGTH", "Distance between base lines: a factor of the line height, or a length "
                                      "(12mm, 1.5em; default 1)."},
    {"letter-spacing", "LENGTH", "Added after each character: em, or with a unit (default 0)."},
    {"wrap", "LENGTH", "Wrap lines at word boundaries to this width: em, or with a unit (default 0: no wrapping)."},
    {"color", "COLOR", "Face colour, #rrggbb or a colour name, opaque (default #e0e0e0)."},
    {"side-color", "COLOR", "Side colour (default #808080)."},
    {"monochrome", nullptr, "Colour fonts' glyphs as their plain outlines in the face colour (default: a solid per "
                            "layer in the font's colours)."},
    {"palette", "N", "Which of a colour font's palettes colours its glyphs (default 0, the first)."},
    {"format", "stl|obj|glb|gltf|3mf", "File format (default: from the extension of FILE)."},
    {"force", nullptr, "Replace FILE (and its .mtl or .bin) if it exists."},
    {"allow-fallback", nullptr, "Use a stand-in face when the font family is not installed."},
};

void setUpParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Turns text into a closed 3D mesh for 3D printing and 3D tools: binary STL, OBJ or 3MF\n"
        "(millimetres), glTF .glb or .gltf (metres). The base line lies on y = 0, the front faces +Z, the\n"
        "back is at z = 0. Plates, engraving, stencils and colours for printing: see the print options.\n"
        "TEXT may contain \\n to start a new line; - reads the text from standard input."));
    // In this mode "-font" is read as --font rather than as the letters -f -o -n -t; a one-letter
    // name such as -o still works.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : kOptions) {
        QStringList names{QString::fromLatin1(row.name)};
        // The alias becomes a second name of the same option, so parser.value under the main name
        // also sees a value given through the alias.
        if (row.alias)
            names << QString::fromLatin1(row.alias);
        QCommandLineOption option(names, QString::fromUtf8(row.description));
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(option);
    }
    addPrintOptions(parser);
    // Qt's own --help-all would promise Qt's options; here it explains the values.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays the options.")));
    parser.addOption(QCommandLineOption(QStringLiteral("help-all"),
                                        QStringLiteral("Displays the options, then how lengths, colours, output and "
                                                       "exit codes work.")));
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("The text, or - to read it from standard input."));
}

// Returns `fallback` without range checking when the option is unset. Otherwise the trimmed value
// must be a whole number within low..high, so " 7 " gives 7 and --quality 11 throws "out of range
// 1..10".
int integer(const QCommandLineParser& parser, const char* name, int low, int high, int fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return fallback;
    const QString value = parser.value(option);
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok)
        throw UsageError("--" + std::string(name) + ": expected a whole number, got \"" + text(value) + "\"");
    if (n < low || n > high)
        throw UsageError("--" + std::string(name) + ": " + text(value) + " is out of range " + std::to_string(low) + ".." +
                         std::to_string(high));
    return n;
}

// Unset gives `fallback`; otherwise parseColour's reason is prefixed with the option name.
QColor colour(const QCommandLineParser& parser, const char* name, const QColor& fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return fallback;
    std::string whyNot;
    const std::optional<QColor> c = parseColour(parser.value(option), whyNot);
    if (!c)
        throw UsageError("--" + std::string(name) + ": " + whyNot);
    return *c;
}

// `plainUnit` is what parseLength is told a bare number means: em for extrusion and spacing,
// millimetres for height.
Length length(const QCommandLineParser& parser, const char* name, LengthUnit plainUnit, const Length& fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return fallback;
    const QString value = parser.value(option);
    const std::optional<Length> l = parseLength(value, plainUnit);
    if (!l)
        throw UsageError("--" + std::string(name) + ": expected a number, optionally with a unit (em, mm, cm, in), got \"" +
                         text(value) + "\"");
    return *l;
}

// QString::number prints 0.3 rather than std::to_string's 0.300000, which keeps ranges in messages
// short.
std::string number(double v)
{
    return text(QString::number(v));
}

// A length once in em: refused with the range, and with what it came to when it was given in
// another unit.
double inRange(const char* name, const Length& l, double millimetresPerEm, double low, double high)
{
    // The length is converted with the font's scale before the check. At 10 mm per em, 3mm is 0.3
    // em. When the value falls outside the range and was given in mm, the message also reports its
    // em value.
    const double em = l.inEm(millimetresPerEm);
    if (em >= low && em <= high)
        return em;
    std::string message = "--" + std::string(name) + ": " + text(l.given);
    // The em value is added only for another unit; for a value given in em it would repeat
    // `given`.
    if (l.unit != LengthUnit::Em)
        message += " is " + text(QString::number(em, 'g', 4)) + " em at this height, which";
    throw UsageError(message + " is out of range " + number(low) + ".." + number(high) + " em");
}

// Bounds come from propertyInfo, so the parser, lengthsInEm and the full help all share one set of
// ranges.
double propertyMin(Property p)
{
    return propertyInfo(p).min;
}

double propertyMax(Property p)
{
    return propertyInfo(p).max;
}

}  // namespace

QString usageText()
{
    QCommandLineParser parser;
    setUpParser(parser);
    QString help = parser.helpText();
    // The generated first line names the program by the path it was started with and leaves
    // out the required output file.
    const qsizetype firstLineEnd = help.indexOf(QLatin1Char('\n'));
    help.replace(0, firstLineEnd, QStringLiteral("Usage: morvex-text3d [options] TEXT -o FILE"));
    // fullHelpText appends text that begins with a newline, so the usage must end in one to leave
    // a blank line between them.
    if (!help.endsWith(QLatin1Char('\n')))
        help += QLatin1Char('\n');
    return help;
}

// Scans left to right, so a backslash pair followed by n gives one backslash and the letter n, not
// a newline. A backslash before any other character is copied as it is.
QString unescapeText(const QString& input)
{
    QString out;
    out.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        // A backslash in the last position has nothing after it to escape and is kept as it is.
        if (input[i] == QLatin1Char('\\') && i + 1 < input.size()) {
            if (input[i + 1] == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (input[i + 1] == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += input[i];
    }
    return out;
}

// The placeholders %1..%12 are filled in order from the same constants and property ranges that
// parsing and lengthsInEm check, so the printed limits match the enforced ones.
QString fullHelpText()
{
    return usageText() + QStringLiteral(R"(
Lengths:
  --extrusion, --bevel-size, --bevel-depth, --letter-spacing and --wrap take em when given a plain
  number (an em is the font's size: capitals are about 0.7 em high), or a length with a unit:
  0.3em, 3mm, 0.5cm, 0.1in. --height takes millimetres (or cm, in); with a face that has no
  capital letters it sets the height of the face's ascent instead. --line-spacing takes a
  factor of the font's line height (1.2), or the distance between base lines with a unit (12mm).
  Ranges, in em: extrusion %1..%2, bevels 0..%3, letter spacing %4..%5, wrap %6..%7; line spacing
  %8..%9 times the line height. A bevel takes both --bevel-size and --bevel-depth.

Colours:
  #rgb, #rrggbb or a name (red, darkcyan). Mesh files hold opaque colours: a colour with an alpha
  part (#rrggbbaa, #aarrggbb) or "transparent" is refused.

Output:
  One line on success: the file, its triangles, its size in millimetres, "closed" and the faces
  that drew the text. The file is checked as written: closed, 2-manifold, no zero-area triangle.
  A character drawn as a box (no installed font has it, or it is a control character) is named
  on standard error with its code point, and so is a font passed over (colour bitmaps without
  outlines; its characters come from fonts with outlines). Limits: %10 characters, %11 mm along any side, about
  %12 million triangles; a request over them is refused before any work.

Exit codes:
  0 success; 2 a usage error (bad or missing option or value); 1 any other failure (unknown font,
  nothing to draw, a file that exists without --force, a result over a limit or not a solid).
)")
        .arg(propertyMin(Property::Extrusion))
        .arg(propertyMax(Property::Extrusion))
        .arg(kMaxBevelEm)
        .arg(propertyMin(Property::LetterSpacing))
        .arg(propertyMax(Property::LetterSpacing))
        .arg(propertyMin(Property::WrapWidth))
        .arg(propertyMax(Property::WrapWidth))
        .arg(propertyMin(Property::LineSpacing))
        .arg(propertyMax(Property::LineSpacing))
        .arg(kMaxExportTextLength)
        .arg(kMaxObjectSizeMm)
        .arg(static_cast<double>(kMaxExportTriangles) / 1e6);
}

// height.value is taken as millimetres, as parseCommandLine checks it against
// kMinCapHeightMm..kMaxCapHeightMm. Each other length goes through inRange, which throws at the
// first one out of range.
LengthsInEm lengthsInEm(const Text3dRequest& r, double millimetresPerEm, double lineHeightEm)
{
    LengthsInEm out;
    out.capHeightMm = r.height.value;
    out.profile.depth = inRange("extrusion", r.depth, millimetresPerEm, propertyMin(Property::Extrusion),
                                propertyMax(Property::Extrusion));
    out.profile.bevelSize = inRange("bevel-size", r.bevelSize, millimetresPerEm, 0.0, kMaxBevelEm);
    out.profile.bevelDepth = inRange("bevel-depth", r.bevelDepth, millimetresPerEm, 0.0, kMaxBevelEm);
    out.profile.bevelSegments = r.bevelSegments;
    // A bevel reaches into the letters and along the depth: one of the two alone builds none.
    if ((out.profile.bevelSize > 0.0) != (out.profile.bevelDepth > 0.0)) {
        // Only one of the two is positive here, and that one names the option given. The message
        // suggests the same value for the other, so --bevel-size 0.05 suggests --bevel-depth 0.05.
        const bool sizeGiven = out.profile.bevelSize > 0.0;
        const Length& given = sizeGiven ? r.bevelSize : r.bevelDepth;
        throw UsageError(std::string(sizeGiven ? "--bevel-size " : "--bevel-depth ") + text(given.given) +
                         " builds no bevel alone: add " + (sizeGiven ? "--bevel-depth" : "--bevel-size") +
                         " (how far it reaches " + (sizeGiven ? "along the depth" : "into the letters") + "), e.g. " +
                         (sizeGiven ? "--bevel-depth " : "--bevel-size ") + text(given.given));
    }
    // Front and back bevels each take bevelDepth. With a depth of 0.3 em, a bevel depth of 0.15 em
    // or more leaves no straight side and is refused.
    if (out.profile.bevelled() && 2.0 * out.profile.bevelDepth >= out.profile.depth)
        throw UsageError("--bevel-depth: front and back bevels (2 x " + number(out.profile.bevelDepth) +
                         " em) must leave some of the depth (" + number(out.profile.depth) + " em)");
    out.letterSpacing = inRange("letter-spacing", r.letterSpacing, millimetresPerEm,
                                propertyMin(Property::LetterSpacing), propertyMax(Property::LetterSpacing));
    out.wrapWidth = inRange("wrap", r.wrap, millimetresPerEm, propertyMin(Property::WrapWidth),
                            propertyMax(Property::WrapWidth));
    const double lowLine = propertyMin(Property::LineSpacing);
    const double highLine = propertyMax(Property::LineSpacing);
    if (r.lineDistance) {
        // A distance with a unit becomes a factor of the line height. For example, 12 mm at 10 mm
        // per em is 1.2 em, and over a 1.2 em line height that is a factor of 1.
        out.lineSpacing = r.lineDistance->inEm(millimetresPerEm) / lineHeightEm;
        // Written as a negated range test so that a NaN or infinite factor fails it too.
        if (!(out.lineSpacing >= lowLine && out.lineSpacing <= highLine))
            throw UsageError("--line-spacing: " + text(r.lineDistance->given) + " is " +
                             text(QString::number(out.lineSpacing, 'g', 4)) +
                             " times the line height, which is out of range " + number(lowLine) + ".." +
                             number(highLine));
    } else {
        out.lineSpacing = r.lineSpacing;
        if (!(out.lineSpacing >= lowLine && out.lineSpacing <= highLine))
            throw UsageError("--line-spacing: " + number(r.lineSpacing) + " is out of range " + number(lowLine) + ".." +
                             number(highLine));
    }
    return out;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    setUpParser(parser);
    // parse rather than process, so an unknown option or missing value becomes a UsageError
    // instead of Qt printing and exiting.
    if (!parser.parse(arguments))
        throw UsageError(text(parser.errorText()));

    ParsedCommandLine parsed;
    // Help, help-all and version take effect before any other check, even without TEXT or -o.
    // help-all is tested first, so when both help options are given the longer help is shown.
    if (parser.isSet(QStringLiteral("help-all"))) {
        parsed.action = ParsedCommandLine::Action::HelpAll;
        return parsed;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }
    // The parser keeps every occurrence of an option and value() returns the last, so a repeated
    // value option is refused rather than silently keeping the last one. Flags have no valueName
    // and are skipped.
    for (const OptionRow& row : kOptions) {
        const QString name = QString::fromLatin1(row.name);
        if (row.valueName && parser.values(name).size() > 1)
            throw UsageError("--" + std::string(row.name) + " is given more than once");
    }

    Text3dRequest& r = parsed.request;
    const QStringList positional = parser.positionalArguments();
    // When a batch file is named, TEXT is not taken here and r.text stays empty.
    r.batch = parseBatchOptions(parser, positional, r.jobs);
    if (r.batch.isEmpty()) {
        if (positional.isEmpty())
            throw UsageError("no TEXT given");
        if (positional.size() > 1)
            throw UsageError("one TEXT expected, got " + std::to_string(positional.size()) + " (quote text with spaces)");
        r.text = positional.front();
    }
    // -o is required in both modes; for a batch it is the output template.
    if (!parser.isSet(QStringLiteral("o")) || parser.value(QStringLiteral("o")).isEmpty())
        throw UsageError("no output file given (-o FILE)");
    r.output = parser.value(QStringLiteral("o"));

    // An unset --font reads as an empty value, so only a --font given with a blank name is
    // refused.
    r.font.family = parser.value(QStringLiteral("font")).trimmed();
    if (parser.isSet(QStringLiteral("font")) && r.font.family.isEmpty())
        throw UsageError("--font: the family name is empty");
    // weightGiven tells an explicit --weight 400 apart from the fallback 400.
    r.font.weight = integer(parser, "weight", 100, 900, 400);
    r.weightGiven = parser.isSet(QStringLiteral("weight"));
    r.font.italic = parser.isSet(QStringLiteral("italic"));
    r.depth = length(parser, "extrusion", LengthUnit::Em, r.depth);
    r.bevelSize = length(parser, "bevel-size", LengthUnit::Em, r.bevelSize);
    r.bevelDepth = length(parser, "bevel-depth", LengthUnit::Em, r.bevelDepth);
    r.bevelSegments = integer(parser, "bevel-segments", 1, kMaxBevelSegments, 1);
    r.quality = integer(parser, "quality", 1, 10, 5);
    r.monochrome = parser.isSet(QStringLiteral("monochrome"));
    r.palette = integer(parser, "palette", 0, kMaxPaletteIndex, 0);
    r.height = length(parser, "height", LengthUnit::Millimetre, r.height);
    if (r.height.unit == LengthUnit::Em)
        throw UsageError("--height: the capital height sets how large an em is: give it in mm, cm or in, got \"" +
                         text(r.height.given) + "\"");
    if (!(r.height.value >= kMinCapHeightMm && r.height.value <= kMaxCapHeightMm))
        throw UsageError("--height: " + text(r.height.given) + " is out of range " + number(kMinCapHeightMm) + ".." +
                         number(kMaxCapHeightMm) + " mm");
    // A bare number such as 1.2 is a factor and goes to lineSpacing. With a unit, as in 1.5em or
    // 12mm, it is a distance and goes to lineDistance, which lengthsInEm uses in preference. The
    // {} fallback is not reached because the option is set.
    if (parser.isSet(QStringLiteral("line-spacing"))) {
        const Length spacing = length(parser, "line-spacing", LengthUnit::Em, {});
        if (!spacing.hasUnit)
            r.lineSpacing = spacing.value;
        else
            r.lineDistance = spacing;
    }
    r.letterSpacing = length(parser, "letter-spacing", LengthUnit::Em, r.letterSpacing);
    r.wrap = length(parser, "wrap", LengthUnit::Em, r.wrap);
    // What can be checked without the font is checked now: em values against their ranges.
    if (r.depth.unit == LengthUnit::Em && r.bevelSize.unit == LengthUnit::Em && r.bevelDepth.unit == LengthUnit::Em &&
        r.letterSpacing.unit == LengthUnit::Em && r.wrap.unit == LengthUnit::Em && !r.lineDistance)
        lengthsInEm(r, 1.0, 1.0);
    r.faceColor = colour(parser, "color", r.faceColor);
    r.sideColor = colour(parser, "side-color", r.sideColor);

    // Case and surrounding spaces are ignored, and both "center" and "centre" are accepted;
    // without --align the alignment stays Left.
    if (parser.isSet(QStringLiteral("align"))) {
        const QString align = parser.value(QStringLiteral("align")).trimmed().toLower();
        if (align == QLatin1String("left"))
            r.alignment = TextAlignment::Left;
        else if (align == QLatin1String("center") || align == QLatin1String("centre"))
            r.alignment = TextAlignment::Center;
        else if (align == QLatin1String("right"))
            r.alignment = TextAlignment::Right;
        else
            throw UsageError("--align: expected left, center or right, got \"" +
                             text(parser.value(QStringLiteral("align"))) + "\"");
    }

    // --format takes precedence over the file's extension; without it, an extension that names no
    // format is a usage error.
    if (parser.isSet(QStringLiteral("format"))) {
        const auto format = exportFormatFromName(parser.value(QStringLiteral("format")).trimmed());
        if (!format)
            throw UsageError("--format: expected stl, obj, glb, gltf or 3mf, got \"" +
                             text(parser.value(QStringLiteral("format"))) + "\"");
        r.format = *format;
    } else {
        const auto format = exportFormatFromPath(r.output);
        if (!format)
            throw UsageError("cannot tell the format from \"" + text(r.output) +
                             "\": use a .stl, .obj, .glb, .gltf or .3mf name, or --format");
        r.format = *format;
    }
    r.force = parser.isSet(QStringLiteral("force"));
    r.allowFallback = parser.isSet(QStringLiteral("allow-fallback"));

    r.print = parsePrintOptions(parser);
    // Checked only after the format is settled, whether it came from --format or from the
    // extension.
    if (r.print.split && r.format != ExportFormat::Stl)
        throw UsageError("--split writes one STL per body; it cannot write " + text(exportFormatName(r.format)));
    // This tests the raw values, not em values. A bevel with only one part set passes here and is
    // refused later by lengthsInEm.
    if (r.print.shapesLetters() && r.bevelSize.value > 0.0 && r.bevelDepth.value > 0.0)
        throw UsageError("bevels are not built on a plate, a stencil, layered or thickened letters; leave out --bevel-size and --bevel-depth");
    return parsed;
}

}  // namespace morvex::text3d
