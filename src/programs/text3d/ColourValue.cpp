/*
 * Turns a command-line colour into an opaque QColor, or refuses it with a reason in `whyNot`.
 * "transparent" and hex forms with an alpha part are caught before Qt reads the text.
 * QColor::fromString then parses the rest, and any result whose alpha is below 255 is refused.
 */
#include "programs/text3d/ColourValue.h"

namespace morvex::text3d {
namespace {

bool allHex(QStringView digits)
{
    for (const QChar c : digits) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    }
    // An empty digit run, as in a bare "#", is not hex, so it falls through to QColor::fromString.
    return !digits.isEmpty();
}

}  // namespace

std::optional<QColor> parseColour(const QString& text, std::string& whyNot)
{
    const QString value = text.trimmed();
    const std::string quoted = "\"" + text.toStdString() + "\"";
    const char* opaque = "mesh files hold opaque colours: use #rrggbb or a name";
    if (value.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0) {
        whyNot = quoted + " is not a colour a mesh can have; " + opaque;
        return std::nullopt;
    }
    // The size counts the '#': 5 is #rgba and 9 is #rrggbbaa or #aarrggbb, so these are refused
    // here rather than handed to the parser.
    if (value.startsWith(QLatin1Char('#')) && allHex(QStringView(value).mid(1)) &&
        (value.size() == 5 || value.size() == 9)) {
        whyNot = quoted + " has an alpha part (#rgba, #rrggbbaa or #aarrggbb); " + opaque;
        return std::nullopt;
    }
    const QColor colour = QColor::fromString(value);
    if (!colour.isValid()) {
        whyNot = quoted + " is not a colour (use #rrggbb or a name)";
        return std::nullopt;
    }
    if (colour.alpha() != 255) {
        whyNot = quoted + " is not opaque; " + opaque;
        return std::nullopt;
    }
    return colour.toRgb();
}

}  // namespace morvex::text3d
