/*
 * Maps each TestFont to a font file path and a printable name. Each font is loaded lazily, at most
 * once, as an unhinted QRawFont at kOutlinePixelSize and kept in a function-local map until
 * releaseTestFonts clears it.
 */
#include "TestFonts.h"

#include "geometry/layout/FontResolver.h"
#include "support/FontFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace morvex::test {
namespace {

std::map<TestFont, QRawFont>& loadedFonts()
{
    // References returned by testFont point into this map and stay valid only until
    // releaseTestFonts.
    static std::map<TestFont, QRawFont> fonts;
    return fonts;
}

}  // namespace

QString testFontPath(TestFont font)
{
    switch (font) {
    case TestFont::LatoBlack:
        return QString::fromLatin1(fontfiles::kLatoBlack);
    case TestFont::LatoBlackItalic:
        return QString::fromLatin1(fontfiles::kLatoBlackItalic);
    case TestFont::HerosBold:
        return QString::fromLatin1(fontfiles::kHerosBold);
    }
    // A value outside the switch gives an empty path.
    return {};
}

const char* testFontName(TestFont font)
{
    switch (font) {
    case TestFont::LatoBlack:
        return "LatoTtf";
    case TestFont::LatoBlackItalic:
        return "LatoItalicTtf";
    case TestFont::HerosBold:
        return "HerosOtf";
    }
    return "Unknown";
}

void PrintTo(TestFont font, std::ostream* os)
{
    *os << testFontName(font);
}

const QRawFont& testFont(TestFont font)
{
    auto& fonts = loadedFonts();
    auto found = fonts.find(font);
    // A font that fails to load is still stored, so later calls return the same invalid font and
    // report it again.
    if (found == fonts.end())
        found = fonts.emplace(font, QRawFont(testFontPath(font), kOutlinePixelSize, QFont::PreferNoHinting)).first;
    // EXPECT rather than ASSERT: an invalid font is reported but still returned to the caller.
    EXPECT_TRUE(found->second.isValid()) << "cannot load " << testFontPath(font).toStdString();
    return found->second;
}

void releaseTestFonts()
{
    loadedFonts().clear();
}

}  // namespace morvex::test
