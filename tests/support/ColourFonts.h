#pragma once

// The colour fonts support/make-colour-fonts.py writes when the tests are built, put in the
// application's font database on first use. Needs a QGuiApplication.

#include <QRgb>
#include <QString>

namespace morvex::test {

enum class ColourFont {
    Layers,          // layers of plain glyphs (U+E000 two overlapping layers, U+E001 one in the text's colour)
    Paint,           // the same as solid paints, U+E002 a gradient and U+E003 one glyph's paint (kBarPaintGlyph)
    HostilePalette,  // U+E000: a layer's colour past the palette
    HostileSelf,     // U+E000: a layer that is itself a colour glyph
    HostileEmpty,    // U+E000: a layer without an outline
    HostileMany,     // U+E000: 300 layers
    HostileCount,    // U+E000: a layer count far past the table
    HostilePaint,    // U+E000: paints, a layer of them moved (not a glyph filled with one colour)
    Bitmap,          // "A", U+E000 and the two characters below as colour bitmaps (sbix) without outlines
    OutlinePartner,  // a plain font with kPartnerCharacter, a square of 0.5 em
    Unlisted,        // U+E000 as Layers has it; never put in the font database (colourFontPath only)
};

// The character of each colour glyph.
inline constexpr QChar kOverlapGlyph{0xE000};  // a square (colour 0) under a diamond (colour 1)
inline constexpr QChar kOwnColourGlyph{0xE001};  // a square in the text's colour under a bar (colour 1)
inline constexpr QChar kGradientGlyph{0xE002};
inline constexpr QChar kBarPaintGlyph{0xE003};  // ColourFont::Paint: a bar (colour 1) as a glyph's paint alone

// Characters of the bitmap font: one the outline partner has too, one that no font has.
inline constexpr char32_t kPartnerCharacter = 0xF0000;
inline constexpr char32_t kBitmapOnlyCharacter = 0xF0001;

// The colours of the fonts' two palettes.
inline constexpr QRgb kColourPalettes[2][2] = {{0xffff0000, 0xff0000ff}, {0xff008000, 0xffffff00}};

// The file and the family of a colour font; the family is only usable once colourFontFamily has
// loaded the fonts. Fails the calling test when they cannot be loaded.
QString colourFontPath(ColourFont font);
QString colourFontFamily(ColourFont font);

// Whether the FreeType this runs with reads paints (colour table version 1). Debian's 2.12 is
// built without them: it reads no ColourFont::Paint glyph's layers, which are drawn plain with
// a warning.
bool freeTypeReadsPaints();

}  // namespace morvex::test
