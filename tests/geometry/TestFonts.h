#pragma once

#include <QRawFont>
#include <QString>

#include <ostream>

namespace morvex::test {

// Fonts loaded from their files (support/FontFiles.h): TrueType and CFF-flavoured OpenType.
enum class TestFont { LatoBlack, LatoBlackItalic, HerosBold };

QString testFontPath(TestFont font);
const char* testFontName(TestFont font);

void PrintTo(TestFont font, std::ostream* os);

// Loaded once at the outline pixel size, unhinted. Fails the calling test if the file is missing.
const QRawFont& testFont(TestFont font);

// Drops the loaded fonts; called before the QGuiApplication goes away.
void releaseTestFonts();

}  // namespace morvex::test
