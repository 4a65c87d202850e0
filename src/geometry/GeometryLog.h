#pragma once

#include <QLoggingCategory>
#include <QString>

namespace morvex {

Q_DECLARE_LOGGING_CATEGORY(lcGeometry)

// Warns once per process about a character that is drawn as a box: no installed font has it,
// or it is not a character at all (an unpaired surrogate, a control, an unassigned code point).
void reportBoxedCharacter(char32_t codePoint, const char* why);

// Warns once per process and text about glyphs left out of a view because their solid could
// not be made: which characters, and why.
void reportSkippedGlyph(const QString& characters, const char* why);

}  // namespace morvex
