#pragma once

#include "base/Limits.h"
#include "export/ExportFormat.h"
#include "export/PrintOptions.h"
#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/layout/FontRequest.h"
#include "geometry/layout/TextShape.h"
#include "programs/text3d/LengthValue.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

namespace morvex::text3d {

// A command line that cannot be run as given: the program prints the message and where to
// read more (--help), and exits with 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Bounds beyond which a request is refused rather than attempted.
inline constexpr double kMinCapHeightMm = 0.1;
inline constexpr double kMaxCapHeightMm = 10000.0;

struct Text3dRequest {
    QString text;                    // as given: "\n" still two characters, "-" for standard input
    QString output;
    FontRequest font;
    bool weightGiven = false;        // --weight without --font weighs the default family
    // Lengths as given; em and millimetres meet once the font says how large an em is
    // (lengthsInEm).
    Length depth{0.3, LengthUnit::Em, QStringLiteral("0.3")};
    Length bevelSize{0.0, LengthUnit::Em, QStringLiteral("0")};
    Length bevelDepth{0.0, LengthUnit::Em, QStringLiteral("0")};
    int bevelSegments = 1;
    Length height{10.0, LengthUnit::Millimetre, QStringLiteral("10")};
    double lineSpacing = 1.0;                 // factor of the face's line height...
    std::optional<Length> lineDistance;       // ...or, given with a unit, the distance between base lines
    Length letterSpacing{0.0, LengthUnit::Em, QStringLiteral("0")};
    Length wrap{0.0, LengthUnit::Em, QStringLiteral("0")};
    int quality = 5;
    bool monochrome = false;         // colour glyphs as their plain outlines
    int palette = 0;                 // a colour font's palette
    TextAlignment alignment = TextAlignment::Left;
    QColor faceColor{0xe0, 0xe0, 0xe0};
    QColor sideColor{0x80, 0x80, 0x80};
    ExportFormat format = ExportFormat::Stl;
    bool force = false;
    bool allowFallback = false;
    PrintOptions print;              // plate, engraving, stencil, layers, --split
    QString batch;                   // --batch FILE ("-": standard input): one text per line, `output` a template
    int jobs = 0;                    // threads for a batch; 0: one per core
};

struct ParsedCommandLine {
    enum class Action { Run, Help, HelpAll, Version };
    Action action = Action::Run;
    Text3dRequest request;
};

// Parses arguments (the program name first). Throws UsageError naming the option and the value.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

QString usageText();
// The usage followed by how lengths, colours, files and exit codes work.
QString fullHelpText();

// The request's lengths in em, once `millimetresPerEm` is known, with the line height of the
// primary face (em) for a line distance. Throws UsageError for a value out of range.
struct LengthsInEm {
    ExtrusionProfile profile;   // depth, bevel size and depth, segments
    double capHeightMm = 10.0;
    double lineSpacing = 1.0;   // factor of the line height
    double letterSpacing = 0.0;
    double wrapWidth = 0.0;
};
LengthsInEm lengthsInEm(const Text3dRequest& request, double millimetresPerEm, double lineHeightEm);

// "\n" starts a line and "\\" is one backslash; any other backslash stays as it is.
QString unescapeText(const QString& text);

}  // namespace morvex::text3d
