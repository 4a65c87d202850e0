#include "TestFonts.h"

#include "geometry/layout/FontResolver.h"

#include <gtest/gtest.h>

#include <map>

namespace morvex::test {
namespace {

std::map<TestFont, QRawFont>& loadedFonts()
{
    static std::map<TestFont, QRawFont> fonts;
    return fonts;
}

}  // namespace

QString testFontPath(TestFont font)
{
    switch (font) {
    case TestFont::LatoBlack:
        return QStringLiteral("/usr/share/fonts/truetype/lato/Lato-Black.ttf");
    case TestFont::LatoBlackItalic:
        return QStringLiteral("/usr/share/fonts/truetype/lato/Lato-BlackItalic.ttf");
    case TestFont::HerosBold:
        return QStringLiteral("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-bold.otf");
    }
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
    if (found == fonts.end())
        found = fonts.emplace(font, QRawFont(testFontPath(font), kOutlinePixelSize, QFont::PreferNoHinting)).first;
    EXPECT_TRUE(found->second.isValid()) << "cannot load " << testFontPath(font).toStdString();
    return found->second;
}

void releaseTestFonts()
{
    loadedFonts().clear();
}

}  // namespace morvex::test
