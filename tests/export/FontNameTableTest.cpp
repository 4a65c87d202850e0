// The font's name table as the 3MF metadata reads it: a real table, every truncation of it, and
// records pointing past the end.

#include "export/FontNameTable.h"

#include <QRawFont>
#include <QtEndian>

#include <gtest/gtest.h>

namespace morvex {
namespace {

QByteArray latoNameTable()
{
    const QRawFont face = QRawFont::fromFont(QFont(QStringLiteral("Lato")));
    return face.fontTable("name");
}

TEST(FontNameTable, ReadsFamilyCopyrightAndLicence)
{
    const QByteArray table = latoNameTable();
    ASSERT_GT(table.size(), 6);
    const FontNames names = parseFontNameTable(table);
    EXPECT_TRUE(names.family.startsWith(QStringLiteral("Lato")));
    EXPECT_TRUE(names.copyright.contains(QStringLiteral("Copyright")));
    EXPECT_FALSE(names.licence.isEmpty());
    EXPECT_FALSE(names.copyright.contains(QLatin1Char('\n')));
}

// Every prefix of a real table parses without reading past its end (the sanitizer build checks
// the reads); a string cut short is left out, never read in part.
TEST(FontNameTable, EveryTruncationIsSafe)
{
    const QByteArray table = latoNameTable();
    const FontNames full = parseFontNameTable(table);
    for (qsizetype n = 0; n < table.size(); ++n) {
        const FontNames names = parseFontNameTable(QByteArray(table.constData(), n));
        EXPECT_TRUE(names.copyright.isEmpty() || full.copyright.startsWith(names.copyright.left(9))) << n;
        EXPECT_LE(names.copyright.size(), full.copyright.size()) << n;
    }
}

TEST(FontNameTable, RecordsPointingOutsideAreSkipped)
{
    // One record, name 0, Windows Unicode English, 200 bytes at offset 60000: far past the end.
    QByteArray table(6 + 12 + 4, '\0');
    auto put = [&](int at, quint16 v) { qToBigEndian(v, table.data() + at); };
    put(2, 1);
    put(4, 18);
    put(6, 3);
    put(8, 1);
    put(10, 0x0409);
    put(12, 0);
    put(14, 200);
    put(16, 60000);
    EXPECT_TRUE(parseFontNameTable(table).copyright.isEmpty());
    EXPECT_TRUE(parseFontNameTable({}).family.isEmpty());
}

}  // namespace
}  // namespace morvex
