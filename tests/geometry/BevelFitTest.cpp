#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/GlyphRegions.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/solid/BevelExtruder.h"
#include "MeshChecks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace morvex::test {
namespace {

ExtrusionProfile bevel(double depth, double size, double bevelDepth, int segments)
{
    ExtrusionProfile p;
    p.depth = depth;
    p.bevelSize = size;
    p.bevelDepth = bevelDepth;
    p.bevelSegments = segments;
    return p;
}

::testing::AssertionResult isSoundSolid(const TextMesh& mesh)
{
    for (const auto& check : {isClosedManifold(mesh), normalsAgreeWithWinding(mesh), noDegenerateTriangles(mesh),
                              noSelfIntersections(mesh), boundsMatchVertices(mesh)}) {
        if (!check)
            return check;
    }
    if (signedVolume(mesh) <= 0.0)
        return ::testing::AssertionFailure() << "volume " << signedVolume(mesh);
    return ::testing::AssertionSuccess();
}

// Every glyph solid of the geometry spans the whole depth: back on -depth/2, front on +depth/2.
::testing::AssertionResult spansTheDepth(const TextGeometry& geometry, double depth)
{
    const float half = static_cast<float>(0.5 * depth);
    for (const GlyphPlacement& p : geometry.placements) {
        if (p.mesh->mesh.boundsMin.z() != -half || p.mesh->mesh.boundsMax.z() != half)
            return ::testing::AssertionFailure() << "character " << p.firstCharacter << " spans z "
                                                 << p.mesh->mesh.boundsMin.z() << ".." << p.mesh->mesh.boundsMax.z()
                                                 << ", not " << -half << ".." << half;
    }
    return ::testing::AssertionSuccess();
}

struct GlyphCase {
    const char* name;
    const char* family;
    int weight;
    const char* character;
    ExtrusionProfile profile;
    bool shrinks = true;  // false: the rings fit at the asked bevel after all
};

void PrintTo(const GlyphCase& c, std::ostream* os)
{
    *os << c.name;
}

// Ordinary letters whose bevel rings crossed at the asked bevel, which failed the whole text.
// Cursor's "P" fits at the asked bevel since an inset is cut apart where it touches itself
// (OutlineOffset.h); it stays for the text around it.
const GlyphCase kCrossingCases[] = {
    {"LatoBlack_g", "Lato", 900, "g", bevel(0.3, 0.1, 0.05, 1)},
    {"Lato_Dollar", "Lato", 400, "$", bevel(0.3, 0.08, 0.08, 1)},
    {"Termes_B", "TeX Gyre Termes", 400, "B", bevel(0.3, 0.02, 0.02, 1)},
    {"Cursor_P", "TeX Gyre Cursor", 400, "P", bevel(0.3, 0.02, 0.02, 1), false},
    {"Cursor_f", "TeX Gyre Cursor", 400, "f", bevel(0.3, 0.02, 0.02, 1)},
    {"Adventor_D", "TeX Gyre Adventor", 400, "D", bevel(0.3, 0.05, 0.05, 1)},
    {"CursorBold_D", "TeX Gyre Cursor", 700, "D", bevel(0.3, 0.1, 0.05, 1)},
};

class BevelThatDoesNotFit : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(BevelThatDoesNotFit, ShrinksForThatGlyphAndKeepsTheDepth)
{
    const GlyphCase& c = GetParam();
    FontRequest request;
    request.family = QString::fromUtf8(c.family);
    request.weight = c.weight;
    const ResolvedFont font = resolveFont(request);
    ASSERT_FALSE(font.isFallback) << c.family << " is installed by scripts/install-deps.sh --test";
    const QList<quint32> glyphs = font.rawFont.glyphIndexesForString(QString::fromUtf8(c.character));
    ASSERT_EQ(glyphs.size(), 1);
    const FilledRegion region = glyphRegion(font.rawFont, glyphs.front(), 5);

    BevelExtruder extruder;
    const TextMesh mesh = extruder.extrude(region.boundary, c.profile);
    ASSERT_TRUE(isSoundSolid(mesh));
    // A smaller bevel, but still a bevel, and the depth as asked.
    EXPECT_GT(extruder.bevelScale(), 0.0);
    if (c.shrinks)
        EXPECT_LT(extruder.bevelScale(), 1.0);
    else
        EXPECT_EQ(extruder.bevelScale(), 1.0);
    EXPECT_LT(frontCapArea(mesh), frontCapArea(extrudeBevelled(region.boundary, bevel(0.3, 0.0, 0.0, 1))) - 1e-6);
    EXPECT_EQ(mesh.boundsMin.z(), -0.15f);
    EXPECT_EQ(mesh.boundsMax.z(), 0.15f);

    // And the text around it builds.
    TextShape shape;
    shape.text = QStringLiteral("a%1b").arg(QString::fromUtf8(c.character));
    shape.font = request;
    shape.extrusion = c.profile.depth;
    shape.profile = c.profile;
    const TextGeometry geometry = buildTextGeometry(shape);
    EXPECT_EQ(geometry.placements.size(), 3u);
    EXPECT_TRUE(spansTheDepth(geometry, shape.extrusion));
}

INSTANTIATE_TEST_SUITE_P(Glyphs, BevelThatDoesNotFit, ::testing::ValuesIn(kCrossingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DepthCase {
    const char* name;
    const char* text;
    int weight;
    ExtrusionProfile profile;
};

void PrintTo(const DepthCase& c, std::ostream* os)
{
    *os << c.name;
}

// Bevels wider than the strokes: the letters once lost their fronts, and the thin ones (an "i"
// beside an "H") floated above the back of the others.
const DepthCase kDepthCases[] = {
    {"HelloHalfEmBevel", "Hello", 400, bevel(1.2, 0.5, 0.5, 1)},
    {"ThinBesideThick", "Hi il.", 400, bevel(0.3, 0.2, 0.1, 3)},
    {"BlackRound", "Morvex ij:;", 900, bevel(0.4, 0.12, 0.12, 6)},
    {"TwoBevelsMeet", "Wave", 700, bevel(0.2, 0.05, 0.1, 2)},
};

class BevelDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BevelDepth, EveryGlyphSpansTheDepthAsked)
{
    const DepthCase& c = GetParam();
    TextShape shape;
    shape.text = QString::fromUtf8(c.text);
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = c.weight;
    shape.extrusion = c.profile.depth;
    shape.profile = c.profile;
    const TextGeometry geometry = buildTextGeometry(shape);
    ASSERT_FALSE(geometry.empty());
    EXPECT_TRUE(spansTheDepth(geometry, shape.extrusion));
    for (const GlyphPlacement& p : geometry.placements)
        EXPECT_TRUE(isSoundSolid(p.mesh->mesh)) << "character " << p.firstCharacter;
}

INSTANTIATE_TEST_SUITE_P(Texts, BevelDepth, ::testing::ValuesIn(kDepthCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvex::test
