/*
 * Maps each test colour font to its file and family, and adds the listed ones to Qt's application
 * font database once, on the first family lookup. colourFontFamily loads every listed font behind
 * a once-flag, then fails the calling test if the requested font could not be added.
 * freeTypeReadsPaints opens the Paint font straight through FreeType to learn whether its overlap
 * glyph yields a paint.
 */
#include "support/ColourFonts.h"
#include "support/TestPaths.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <iterator>
#include <mutex>

namespace morvex::test {
namespace {

struct FontFile {
    ColourFont font;
    const char* file;
    const char* family;
    bool listed = true;  // put in the application's font database
};

constexpr FontFile kFonts[] = {
    {ColourFont::Layers, "colour-layers.ttf", "Morvex Colour Layers"},
    {ColourFont::Paint, "colour-paint.ttf", "Morvex Colour Paint"},
    {ColourFont::HostilePalette, "hostile-palette.ttf", "Morvex Hostile Palette"},
    {ColourFont::HostileSelf, "hostile-self.ttf", "Morvex Hostile Self"},
    {ColourFont::HostileEmpty, "hostile-empty.ttf", "Morvex Hostile Empty"},
    {ColourFont::HostileMany, "hostile-many.ttf", "Morvex Hostile Many"},
    {ColourFont::HostileCount, "hostile-count.ttf", "Morvex Hostile Count"},
    {ColourFont::HostilePaint, "hostile-paint.ttf", "Morvex Hostile Paint"},
    {ColourFont::Bitmap, "bitmap.ttf", "Morvex Bitmap Colour"},
    {ColourFont::OutlinePartner, "outline-partner.ttf", "Morvex Outline Partner"},
    {ColourFont::Unlisted, "colour-unlisted.ttf", "Morvex Colour Unlisted", false},
};

// A font missing from kFonts falls back to the first entry rather than failing.
const FontFile& entry(ColourFont font)
{
    for (const FontFile& f : kFonts)
        if (f.font == font)
            return f;
    return kFonts[0];
}

}  // namespace

QString colourFontPath(ColourFont font)
{
    return colourFontsDir() + u'/' + QString::fromLatin1(entry(font).file);
}

QString colourFontFamily(ColourFont font)
{
    static std::once_flag once;
    // Indexed by position in kFonts; the entry's offset from kFonts picks the flag below.
    static bool loaded[std::size(kFonts)] = {};
    // An unlisted font counts as loaded, since it is never meant to be added.
    std::call_once(once, [] {
        for (std::size_t k = 0; k < std::size(kFonts); ++k)
            loaded[k] = !kFonts[k].listed || QFontDatabase::addApplicationFont(colourFontPath(kFonts[k].font)) >= 0;
    });
    const FontFile& f = entry(font);
    EXPECT_TRUE(loaded[static_cast<std::size_t>(&f - kFonts)])
        << colourFontPath(font).toStdString() << " could not be loaded";
    return QString::fromLatin1(f.family);
}

bool freeTypeReadsPaints()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool reads = false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, colourFontPath(ColourFont::Paint).toLocal8Bit().constData(), 0, &face) == 0) {
        const FT_UInt glyph = FT_Get_Char_Index(face, kOverlapGlyph.unicode());
        FT_OpaquePaint paint{nullptr, 0};
        // Glyph index 0 means the character is absent, so no paint is asked for.
        reads = glyph != 0 && FT_Get_Color_Glyph_Paint(face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &paint);
        // The face is released before the library that made it.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return reads;
}

}  // namespace morvex::test
