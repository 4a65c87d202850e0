// Colour glyphs built as one solid per layer, in the palette's colours, from fonts made with
// fontTools when the tests are built (support/make-colour-fonts.py).

#include "MeshChecks.h"
#include "support/ColourFonts.h"
#include "support/GeometryMessages.h"

#include "geometry/TextGeometryBuilder.h"
#include "geometry/solid/TextMesh.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

// Areas of the test glyphs' front caps, em^2 (make-colour-fonts.py): the square 600 x 600, the
// diamond 400 x 600 across its diagonals, of which the square covers all but the tip above it,
// and the base glyphs' own outline, a bar of 100 x 700.
constexpr double kSquareArea = 0.36;
constexpr double kDiamondArea = 0.12;
constexpr double kDiamondOverSquare = 0.015;
constexpr double kBarArea = 0.04;
constexpr double kBaseOutlineArea = 0.07;

TextShape colourShape(ColourFont font, const QString& text)
{
    TextShape shape;
    shape.font.family = colourFontFamily(font);
    shape.text = text;
    shape.alignment = TextAlignment::Left;
    return shape;
}

// The placements of the character at `index`.
std::vector<const GlyphPlacement*> placementsOf(const TextGeometry& geometry, int index)
{
    std::vector<const GlyphPlacement*> out;
    for (const GlyphPlacement& p : geometry.placements)
        if (p.firstCharacter == index)
            out.push_back(&p);
    return out;
}

// Front cap area per colour of a character's placements; the text's own colour is key 0.
std::map<std::uint32_t, double> capAreaByColour(const TextGeometry& geometry, int index)
{
    std::map<std::uint32_t, double> areas;
    for (const GlyphPlacement* p : placementsOf(geometry, index))
        areas[p->colour.own ? p->colour.rgba : 0u] += frontCapArea(p->mesh->mesh);
    return areas;
}

struct LayerFontCase {
    const char* name;
    ColourFont font;
    double bevel;
};

class ColourLayerSolids : public ::testing::TestWithParam<LayerFontCase> {};

// Both ways a font gives layers (a list of glyphs with palette indices, and solid paints), with
// and without a bevel: a solid per layer, closed and outward, in its palette colour; the earlier
// layer cut where the later one covers it, so the caps of no two overlap; a layer in the text's
// own colour takes it.
TEST_P(ColourLayerSolids, OneClosedSolidPerLayerInItsColourWithoutSharedVolume)
{
    const LayerFontCase& c = GetParam();
    if (c.font == ColourFont::Paint && !freeTypeReadsPaints())
        GTEST_SKIP() << "this FreeType reads no solid paints";
    TextShape shape = colourShape(c.font, QStringLiteral("A") + kOverlapGlyph + kOwnColourGlyph);
    shape.profile.bevelSize = c.bevel;
    shape.profile.bevelDepth = c.bevel;
    const TextGeometry geometry = buildTextGeometry(shape);

    const QRgb red = kColourPalettes[0][0];
    const QRgb blue = kColourPalettes[0][1];
    for (const GlyphPlacement& p : geometry.placements) {
        EXPECT_TRUE(isClosedManifold(p.mesh->mesh)) << "character " << p.firstCharacter;
        EXPECT_TRUE(normalsAgreeWithWinding(p.mesh->mesh)) << "character " << p.firstCharacter;
    }
    ASSERT_EQ(placementsOf(geometry, 0).size(), 1u);
    EXPECT_FALSE(placementsOf(geometry, 0).front()->colour.own) << "a plain glyph keeps the text's colours";
    ASSERT_EQ(placementsOf(geometry, 1).size(), 2u);
    ASSERT_EQ(placementsOf(geometry, 2).size(), 2u);

    if (c.bevel == 0.0) {
        const std::map<std::uint32_t, double> overlap = capAreaByColour(geometry, 1);
        ASSERT_EQ(overlap.size(), 2u);
        EXPECT_NEAR(overlap.at(red), kSquareArea - (kDiamondArea - kDiamondOverSquare), 1e-3) << "cut by the diamond";
        EXPECT_NEAR(overlap.at(blue), kDiamondArea, 1e-3) << "the later layer whole";
        const std::map<std::uint32_t, double> own = capAreaByColour(geometry, 2);
        ASSERT_EQ(own.size(), 2u);
        EXPECT_NEAR(own.at(0u), kSquareArea - kBarArea, 1e-3) << "the text's colour, cut by the bar";
        EXPECT_NEAR(own.at(blue), kBarArea, 1e-3);
        // Every point of the page is under at most one front cap: no layer shares volume.
        EXPECT_EQ(maxFrontCapCoverage(geometry.flatten(), 240, 80), 1);
    }

    // The flattened mesh keeps the text's colours first, then a run per colour, each closed.
    const TextMesh whole = geometry.flatten();
    ASSERT_EQ(whole.colourSpans.size(), 2u);
    EXPECT_EQ(whole.colourSpans[0].rgba, red);
    EXPECT_EQ(whole.colourSpans[1].rgba, blue);
    EXPECT_EQ(whole.colourSpans.back().first + whole.colourSpans.back().count, whole.indices.size());
    for (const ColourSpan& span : whole.colourSpans) {
        TextMesh part;
        part.vertices = whole.vertices;
        part.indices.assign(whole.indices.begin() + static_cast<std::ptrdiff_t>(span.first),
                            whole.indices.begin() + static_cast<std::ptrdiff_t>(span.first + span.count));
        EXPECT_TRUE(isClosedManifold(part)) << std::hex << span.rgba;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ColourLayerSolids,
                         ::testing::Values(LayerFontCase{"Layers", ColourFont::Layers, 0.0},
                                           LayerFontCase{"Paints", ColourFont::Paint, 0.0},
                                           LayerFontCase{"LayersBevelled", ColourFont::Layers, 0.02},
                                           LayerFontCase{"PaintsBevelled", ColourFont::Paint, 0.02}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColourGlyphs, PaletteAndMonochromeChooseTheColoursOrNone)
{
    const QString text = QString(kOverlapGlyph);
    struct Case {
        const char* name;
        bool monochrome;
        int palette;
        std::vector<QRgb> colours;  // of the character's solids; none: drawn as its plain outline
    };
    const Case cases[] = {
        {"first palette", false, 0, {kColourPalettes[0][0], kColourPalettes[0][1]}},
        {"second palette", false, 1, {kColourPalettes[1][0], kColourPalettes[1][1]}},
        {"a palette the font lacks is its first", false, 9, {kColourPalettes[0][0], kColourPalettes[0][1]}},
        {"monochrome", true, 1, {}},
    };
    for (const Case& c : cases) {
        TextShape shape = colourShape(ColourFont::Layers, text);
        shape.monochrome = c.monochrome;
        shape.palette = c.palette;
        const TextGeometry geometry = buildTextGeometry(shape);
        std::vector<QRgb> colours;
        for (const GlyphPlacement& p : geometry.placements)
            if (p.colour.own)
                colours.push_back(p.colour.rgba);
        std::sort(colours.begin(), colours.end());
        std::vector<QRgb> expected = c.colours;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(colours, expected) << c.name;
        if (c.colours.empty()) {
            ASSERT_EQ(geometry.placements.size(), 1u) << c.name;
            EXPECT_NEAR(frontCapArea(geometry.placements.front().mesh->mesh), kBaseOutlineArea, 1e-3) << c.name;
        }
    }
}

TEST(ColourGlyphs, LayersComeFromTheGlyphMeshCache)
{
    const TextShape shape = colourShape(ColourFont::Layers, QString(kOverlapGlyph) + kOverlapGlyph);
    const TextGeometry first = buildTextGeometry(shape);
    const TextGeometry again = buildTextGeometry(colourShape(ColourFont::Layers, QString(kOverlapGlyph)));
    ASSERT_EQ(first.placements.size(), 4u);
    ASSERT_EQ(again.placements.size(), 2u);
    // The same layer at two places, and in another build, is one mesh.
    EXPECT_EQ(first.placements[0].mesh, first.placements[2].mesh);
    EXPECT_EQ(first.placements[0].mesh, again.placements[0].mesh);
    EXPECT_NE(first.placements[0].mesh, first.placements[1].mesh);
}

// Which FreeType a case needs: some builds read no paints (colour table version 1).
enum class Paints { Either, Read, Unread };

// A glyph whose paint is one glyph filled with one colour, not a list of layers, is that layer.
TEST(ColourGlyphs, PaintOfOneGlyphIsOneLayer)
{
    if (!freeTypeReadsPaints())
        GTEST_SKIP() << "this FreeType reads no paints";
    const TextGeometry geometry = buildTextGeometry(colourShape(ColourFont::Paint, QString(kBarPaintGlyph)));
    ASSERT_EQ(geometry.placements.size(), 1u);
    const GlyphPlacement& bar = geometry.placements.front();
    EXPECT_TRUE(bar.colour.own);
    EXPECT_EQ(bar.colour.rgba, kColourPalettes[0][1]);
    EXPECT_NEAR(frontCapArea(bar.mesh->mesh), kBarArea, 1e-3);
    EXPECT_TRUE(isClosedManifold(bar.mesh->mesh));
}

struct HostileCase {
    const char* name;
    ColourFont font;
    QChar character;
    const char* why;  // in the warning
    Paints paints = Paints::Either;
    bool fromFile = false;  // the build's explicit face, loaded from the font's file
};

class HostileColourFont : public ::testing::TestWithParam<HostileCase> {};

// Layers that cannot be used: the glyph is drawn as its plain outline, in the text's colour,
// closed, and the font is named in one warning.
TEST_P(HostileColourFont, DrawsThePlainOutlineAndWarnsOnce)
{
    const HostileCase& c = GetParam();
    if (c.paints != Paints::Either && (c.paints == Paints::Read) != freeTypeReadsPaints())
        GTEST_SKIP() << (c.paints == Paints::Read ? "this FreeType reads no paints" : "this FreeType reads paints");
    const GeometryMessages messages;
    const TextShape shape = colourShape(c.font, QString(c.character) + c.character + QStringLiteral("A"));
    const TextGeometry geometry =
        c.fromFile ? buildTextGeometry(shape, QRawFont(colourFontPath(c.font), 1000.0, QFont::PreferNoHinting))
                   : buildTextGeometry(shape);
    ASSERT_EQ(geometry.placements.size(), 3u);
    for (const GlyphPlacement& p : geometry.placements) {
        EXPECT_FALSE(p.colour.own);
        EXPECT_TRUE(isClosedManifold(p.mesh->mesh));
    }
    ASSERT_EQ(placementsOf(geometry, 0).size(), 1u);
    EXPECT_NEAR(frontCapArea(placementsOf(geometry, 0).front()->mesh->mesh), kBaseOutlineArea, 1e-3);
    const std::vector<std::string> warned = messages.taken();
    ASSERT_EQ(warned.size(), 1u) << "once, however often the glyph is drawn";
    EXPECT_NE(warned.front().find(colourFontFamily(c.font).toStdString()), std::string::npos) << warned.front();
    EXPECT_NE(warned.front().find(c.why), std::string::npos) << warned.front();
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, HostileColourFont,
    ::testing::Values(HostileCase{"ColourPastThePalette", ColourFont::HostilePalette, kOverlapGlyph, "colour past the font's"},
                      HostileCase{"LayerIsAColourGlyph", ColourFont::HostileSelf, kOverlapGlyph, "itself a colour glyph"},
                      HostileCase{"LayerWithoutOutline", ColourFont::HostileEmpty, kOverlapGlyph, "has no outline"},
                      HostileCase{"TooManyLayers", ColourFont::HostileMany, kOverlapGlyph, "layers, more than"},
                      HostileCase{"GradientPaint", ColourFont::Paint, kGradientGlyph, "other than one colour", Paints::Read},
                      HostileCase{"PaintedLayerIsMoved", ColourFont::HostilePaint, kOverlapGlyph,
                                  "a layer is not a glyph filled with one colour", Paints::Read},
                      HostileCase{"PaintsThisFreeTypeDoesNotRead", ColourFont::Paint, kOverlapGlyph,
                                  "paints (colour table version 1), which the FreeType", Paints::Unread},
                      HostileCase{"LayerCountPastTheTable", ColourFont::HostileCount, kOverlapGlyph,
                                  "past the end of the font's table of layers"},
                      HostileCase{"FileNotFound", ColourFont::Unlisted, kOverlapGlyph, "its file was not found",
                                  Paints::Either, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvex::test
