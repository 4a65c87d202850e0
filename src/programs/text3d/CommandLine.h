#pragma once

#include "base/Limits.h"
#include "export/ExportFormat.h"
#include "export/PrintOptions.h"
#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/layout/FontRequest.h"
#include "geometry/layout/TextShape.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

namespace morvex::text3d {

// A command line that cannot be run as given: the program prints the message and its usage.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Bounds beyond which a request is refused rather than attempted.
inline constexpr double kMinCapHeightMm = 0.1;
inline constexpr double kMaxCapHeightMm = 10000.0;
inline constexpr double kMinDepthEm = 0.001;

struct Text3dRequest {
    QString text;                    // as given: "\n" still two characters, "-" for standard input
    QString output;
    FontRequest font;
    ExtrusionProfile profile;
    int quality = 5;
    TextAlignment alignment = TextAlignment::Left;
    double capHeightMm = 10.0;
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
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    Text3dRequest request;
};

// Parses arguments (the program name first). Throws UsageError naming the option and the value.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

QString usageText();

// "\n" starts a line and "\\" is one backslash; any other backslash stays as it is.
QString unescapeText(const QString& text);

}  // namespace morvex::text3d
