#pragma once

// Colours on the command line: #rgb, #rrggbb or a colour name. Mesh files hold opaque colours,
// so a colour with an alpha part (#rrggbbaa, #aarrggbb, #rgba) or "transparent" is refused
// rather than read as some other colour.

#include <QColor>
#include <QString>

#include <optional>
#include <string>

namespace morvex::text3d {

// The colour `text` names, or empty with `whyNot` set to a short reason.
std::optional<QColor> parseColour(const QString& text, std::string& whyNot);

}  // namespace morvex::text3d
