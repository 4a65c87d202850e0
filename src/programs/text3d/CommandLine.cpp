#include "programs/text3d/CommandLine.h"

#include "programs/text3d/PrintCommandLine.h"

#include <QCommandLineParser>

#include <cmath>

namespace morvex::text3d {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// Options that take a value: name, value name, description. Order is the help's order.
struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* description;
};

constexpr OptionRow kOptions[] = {
    {"o", "FILE", "Write the mesh to FILE (required). Its extension names the format unless --format is given."},
    {"font", "FAMILY", "Font family (default: the heaviest installed sans)."},
    {"weight", "100..900", "Font weight: 400 normal, 700 bold, 900 black (default 400)."},
    {"italic", nullptr, "Italic face."},
    {"depth", "EM", "Extrusion depth in em (default 0.3)."},
    {"bevel-size", "EM", "How far bevels reach into the letters, in em (default 0: no bevel)."},
    {"bevel-depth", "EM", "How far bevels reach along the depth, in em (default 0: no bevel)."},
    {"bevel-segments", "N", "Bevel steps: 1 is a chamfer, more round it (default 1)."},
    {"quality", "1..10", "Curve smoothness (default 5)."},
    {"align", "left|center|right", "Line alignment; also where x = 0 lies (default left)."},
    {"height", "MM", "Height of the capital letters in millimetres (default 10)."},
    {"color", "COLOR", "Face colour, #rrggbb or a colour name (default #e0e0e0)."},
    {"side-color", "COLOR", "Side colour (default #808080)."},
    {"format", "stl|obj|glb|gltf|3mf", "File format (default: from the extension of FILE)."},
    {"force", nullptr, "Replace FILE (and its .mtl or .bin) if it exists."},
    {"allow-fallback", nullptr, "Use a stand-in face when the font family is not installed."},
};

void setUpParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Turns text into a closed 3D mesh for 3D printing and 3D tools: binary STL or OBJ (millimetres),\n"
        "glTF .glb or .gltf (metres). The base line lies on y = 0, the front faces +Z, the back is at z = 0.\n"
        "TEXT may contain \\n to start a new line; - reads the text from standard input."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : kOptions) {
        QCommandLineOption option(QString::fromLatin1(row.name), QString::fromUtf8(row.description));
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(option);
    }
    addPrintOptions(parser);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("The text, or - to read it from standard input."));
}

double number(const QCommandLineParser& parser, const char* name, double low, double high, double fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return fallback;
    const QString value = parser.value(option);
    bool ok = false;
    const double n = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n))
        throw UsageError("--" + std::string(name) + ": expected a number, got \"" + text(value) + "\"");
    if (n < low || n > high)
        throw UsageError("--" + std::string(name) + ": " + text(value) + " is out of range " + text(QString::number(low)) +
                         ".." + text(QString::number(high)));
    return n;
}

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

QColor colour(const QCommandLineParser& parser, const char* name, const QColor& fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return fallback;
    const QString value = parser.value(option);
    const QColor c = QColor::fromString(value.trimmed());
    if (!c.isValid())
        throw UsageError("--" + std::string(name) + ": \"" + text(value) + "\" is not a colour (use #rrggbb or a name)");
    return c.toRgb();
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
    if (!help.endsWith(QLatin1Char('\n')))
        help += QLatin1Char('\n');
    return help;
}

QString unescapeText(const QString& input)
{
    QString out;
    out.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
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

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    setUpParser(parser);
    if (!parser.parse(arguments))
        throw UsageError(text(parser.errorText()));

    ParsedCommandLine parsed;
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }
    for (const OptionRow& row : kOptions) {
        const QString name = QString::fromLatin1(row.name);
        if (row.valueName && parser.values(name).size() > 1)
            throw UsageError("--" + std::string(row.name) + " is given more than once");
    }

    Text3dRequest& r = parsed.request;
    const QStringList positional = parser.positionalArguments();
    r.batch = parseBatchOptions(parser, positional, r.jobs);
    if (r.batch.isEmpty()) {
        if (positional.isEmpty())
            throw UsageError("no TEXT given");
        if (positional.size() > 1)
            throw UsageError("one TEXT expected, got " + std::to_string(positional.size()) + " (quote text with spaces)");
        r.text = positional.front();
    }
    if (!parser.isSet(QStringLiteral("o")) || parser.value(QStringLiteral("o")).isEmpty())
        throw UsageError("no output file given (-o FILE)");
    r.output = parser.value(QStringLiteral("o"));

    r.font.family = parser.value(QStringLiteral("font")).trimmed();
    if (parser.isSet(QStringLiteral("font")) && r.font.family.isEmpty())
        throw UsageError("--font: the family name is empty");
    r.font.weight = integer(parser, "weight", 100, 900, 400);
    r.font.italic = parser.isSet(QStringLiteral("italic"));
    r.profile.depth = number(parser, "depth", kMinDepthEm, kMaxExtrusionEm, 0.3);
    r.profile.bevelSize = number(parser, "bevel-size", 0.0, kMaxBevelEm, 0.0);
    r.profile.bevelDepth = number(parser, "bevel-depth", 0.0, kMaxBevelEm, 0.0);
    r.profile.bevelSegments = integer(parser, "bevel-segments", 1, kMaxBevelSegments, 1);
    if (r.profile.bevelled() && 2.0 * r.profile.bevelDepth >= r.profile.depth)
        throw UsageError("--bevel-depth: front and back bevels (2 x " + text(QString::number(r.profile.bevelDepth)) +
                         " em) must leave some of the depth (" + text(QString::number(r.profile.depth)) + " em)");
    r.quality = integer(parser, "quality", 1, 10, 5);
    r.capHeightMm = number(parser, "height", kMinCapHeightMm, kMaxCapHeightMm, 10.0);
    r.faceColor = colour(parser, "color", r.faceColor);
    r.sideColor = colour(parser, "side-color", r.sideColor);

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
    if (r.print.split && r.format != ExportFormat::Stl)
        throw UsageError("--split writes one STL per body; it cannot write " + text(exportFormatName(r.format)));
    if (r.print.shapesLetters() && r.profile.bevelled())
        throw UsageError("bevels are not built on a plate, a stencil, layered or thickened letters; leave out --bevel-size and --bevel-depth");
    return parsed;
}

}  // namespace morvex::text3d
