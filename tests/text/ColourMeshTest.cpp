// The public mesh of a text with colour glyphs: per character, per colour ranges of triangles,
// each a closed solid, chosen by the description's palette or left out when monochrome.

#include "support/ColourFonts.h"

#include <morvex/Text.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace morvex {
namespace {

using test::ColourFont;

TextDescription colourText(const QString& text)
{
    TextDescription d;
    d.setText(text);
    d.setFont(QFont(test::colourFontFamily(ColourFont::Layers)));
    return d;
}

// Whether the triangles of `ranges` make closed surfaces: every directed edge between welded
// positions is matched by its reverse.
::testing::AssertionResult closed(const TextMeshData& mesh, const std::vector<IndexRange>& ranges)
{
    const auto at = [&](std::uint32_t i) {
        const std::vector<float>& p = mesh.positions();
        return std::make_tuple(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    };
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
    for (const IndexRange& r : ranges) {
        for (std::uint32_t t = r.first; t + 2 < r.first + r.count + 0u; t += 3) {
            for (int k = 0; k < 3; ++k) {
                const auto a = at(mesh.indices()[t + k]);
                const auto b = at(mesh.indices()[t + (k + 1) % 3]);
                ++edges[{a, b}];
                --edges[{b, a}];
            }
        }
    }
    for (const auto& [edge, balance] : edges)
        if (balance != 0)
            return ::testing::AssertionFailure() << "an edge is used unevenly (" << balance << ")";
    return ::testing::AssertionSuccess();
}

bool within(const IndexRange& inner, const IndexRange& outer)
{
    return inner.first >= outer.first && inner.first + inner.count <= outer.first + outer.count;
}

TEST(ColourMesh, RangesPerCharacterAndColourAreClosedSolidsInThePalettesColours)
{
    const TextSolid solid = buildText(colourText(QStringLiteral("A") + test::kOverlapGlyph + test::kOwnColourGlyph));
    const TextMeshData& mesh = solid.mesh();
    const QColor red = QColor::fromRgba(test::kColourPalettes[0][0]);
    const QColor blue = QColor::fromRgba(test::kColourPalettes[0][1]);

    std::vector<std::pair<int, QRgb>> seen;
    for (const ColourRange& r : mesh.colourRanges())
        seen.emplace_back(r.character(), r.colour().rgba());
    const std::vector<std::pair<int, QRgb>> expected{{1, red.rgba()}, {1, blue.rgba()}, {2, blue.rgba()}};
    EXPECT_EQ(seen, expected) << "by character, then by colour";

    for (const ColourRange& r : mesh.colourRanges()) {
        SCOPED_TRACE(r.character());
        const CharacterMesh& c = mesh.characters()[static_cast<std::size_t>(r.character())];
        EXPECT_TRUE(within(r.faces(), c.faces));
        EXPECT_TRUE(within(r.sides(), c.sides));
        EXPECT_GT(r.faces().count, 0u);
        EXPECT_GT(r.sides().count, 0u);
        EXPECT_TRUE(closed(mesh, {r.faces(), r.sides()})) << "each layer is a solid of its own";
    }
    // The overlapping glyph is all layers; the other keeps its square in the text's colours,
    // before its colour's range, and closed on its own.
    const CharacterMesh& overlap = mesh.characters()[1];
    EXPECT_EQ(mesh.colourRanges()[0].faces().first, overlap.faces.first);
    const CharacterMesh& own = mesh.characters()[2];
    const ColourRange& bar = mesh.colourRanges()[2];
    const IndexRange ownFaces{own.faces.first, bar.faces().first - own.faces.first};
    const IndexRange ownSides{own.sides.first, bar.sides().first - own.sides.first};
    EXPECT_GT(ownFaces.count, 0u);
    EXPECT_TRUE(closed(mesh, {ownFaces, ownSides}));
    EXPECT_TRUE(closed(mesh, {mesh.faces(), mesh.sides()})) << "the whole mesh";
}

// Instanced drawing: each distinct glyph solid with its colour.
TEST(ColourMesh, GlyphMeshesHaveTheirColours)
{
    const TextSolid solid = buildText(colourText(QStringLiteral("A") + test::kOverlapGlyph + test::kOverlapGlyph));
    const std::vector<TextMeshData> meshes = solid.glyphMeshes();
    const std::vector<QColor> colours = solid.glyphMeshColours();
    ASSERT_EQ(colours.size(), meshes.size());
    std::set<QRgb> own;
    int plain = 0;
    for (const QColor& c : colours)
        c.isValid() ? static_cast<void>(own.insert(c.rgba())) : static_cast<void>(++plain);
    EXPECT_EQ(plain, 1) << "the A";
    EXPECT_EQ(own, (std::set<QRgb>{test::kColourPalettes[0][0], test::kColourPalettes[0][1]}));
    EXPECT_EQ(solid.glyphInstances().size(), 5u) << "the A and two layers of each colour glyph";
}

TEST(ColourMesh, PaletteAndMonochromeChooseTheColours)
{
    TextDescription d = colourText(QString(test::kOverlapGlyph));
    d.setColorPalette(1);
    std::set<QRgb> colours;
    const TextSolid second = buildText(d);
    for (const ColourRange& r : second.mesh().colourRanges())
        colours.insert(r.colour().rgba());
    EXPECT_EQ(colours, (std::set<QRgb>{test::kColourPalettes[1][0], test::kColourPalettes[1][1]}));

    d.setMonochrome(true);
    const TextMeshData plain = buildText(d).mesh();
    EXPECT_TRUE(plain.colourRanges().empty());
    EXPECT_FALSE(plain.isEmpty()) << "drawn as its plain outline";

    // Text without colour glyphs has no colour ranges, however the options are set.
    TextDescription latin;
    latin.setText(QStringLiteral("Morvex"));
    latin.setColorPalette(3);
    EXPECT_TRUE(buildText(latin).mesh().colourRanges().empty());
}

}  // namespace
}  // namespace morvex
