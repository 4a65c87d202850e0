#pragma once

#include <QRawFont>
#include <QString>

namespace morvex {

// Strings from a font's OpenType/TrueType "name" table that files credit the font with.
struct FontNames {
    QString family;     // name 16 (typographic family), else 1
    QString copyright;  // name 0
    QString licence;    // name 13 (licence description), else 14 (licence URL)
};

// Reads them from the face's name table, preferring Windows Unicode English records, then any
// Unicode record, then Macintosh Roman. A missing, short or malformed table gives empty strings
// (and the face's own family name); nothing is read past the table's end.
FontNames fontNames(const QRawFont& face);

// The same from the raw bytes of a name table; for tests and fuzzing.
FontNames parseFontNameTable(const QByteArray& table);

}  // namespace morvex
