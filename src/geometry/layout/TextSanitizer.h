#pragma once

// What Qt's text layout is given of a text, and why a character of it is drawn as a box.

#include <QString>
#include <QStringView>

namespace morvex {

// A noncharacter: every face draws it as its box.
inline constexpr char16_t kBoxCharacter = 0xFFFF;

// `text` with every character Qt would turn into nothing, a replacement glyph or a line break
// of its own (controls other than tabs, unpaired surrogates, object marks) replaced by
// kBoxCharacter, unit for unit, so that indices stay put.
QString sanitize(QStringView text);

// Says once per process (reportBoxedCharacter) why the character at `i` of `original` is drawn
// as a box, given what sanitize made of it; `missing` is why when it is a character that no
// usable font has.
void reportBox(QStringView original, QStringView sanitized, qsizetype i,
               const char* missing = "no installed font has it");

}  // namespace morvex
