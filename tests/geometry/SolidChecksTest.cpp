/*
 * Checks that real glyphs from several fonts extrude into sound solids under flat and bevelled
 * profiles, and that hand-made touching outlines do too. GlyphSolids runs every font against every
 * profile. Each glyph of a broad sample text is extruded by MeshExtruder when the profile is not
 * bevelled and by BevelExtruder when it is. Every failure, whether thrown or found by the mesh
 * checks, is gathered into one report, so a single run lists all bad glyphs. TouchingParts fills
 * each outline through GLU, extrudes the region both flat and bevelled, and applies the same four
 * checks to each mesh.
 */
#include "geometry/solid/BevelExtruder.h"
#include "geometry/GeometryError.h"
#include "GlyphOutlines.h"
#include "geometry/outline/GluTessellator.h"
#include "MeshChecks.h"
#include "geometry/solid/MeshExtruder.h"
#include "support/FontFiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

struct SolidFont {
    const char* name;
    const char* path;
};

// A serif with hairlines, a script face, a CJK face, the demo's face and a sans with box drawing.
const SolidFont kSolidFonts[] = {
    {"TermesSerif", fontfiles::kTermesRegular},
    {"ChorusScript", fontfiles::kChorusMediumItalic},
    {"ZenHeiCjk", fontfiles::kWqyZenHei},
    {"LatoBlack", fontfiles::kLatoBlack},
    {"DejaVuSans", fontfiles::kDejaVuSans},
};

struct SolidProfile {
    const char* name;
    ExtrusionProfile profile;
};

// Depth is fixed at 0.3, and bevel width and depth are set equal. The Flat profile uses size 0.
ExtrusionProfile bevel(double size, int segments)
{
    ExtrusionProfile p;
    p.depth = 0.3;
    p.bevelSize = size;
    p.bevelDepth = size;
    p.bevelSegments = segments;
    return p;
}

const SolidProfile kSolidProfiles[] = {
    {"Flat", bevel(0.0, 1)},
    {"SmallChamfer", bevel(0.01, 1)},
    {"LargeChamfer", bevel(0.06, 1)},
    {"LargeRound", bevel(0.06, 4)},
};

// All of printable ASCII, letters whose parts touch in a point, some CJK with many crossing
// strokes, and the box-drawing block, whose aligned bars gave zero-area cap triangles.
QString representativeText()
{
    QString text;
    // This covers 0x21 to 0x7E, printable ASCII except space.
    for (char16_t c = 0x21; c < 0x7f; ++c)
        text += QChar(c);
    text += QStringLiteral("çĄţ");
    text += QStringLiteral("永漢字國語書體龍鬱靈愛東京中文日本語回田器");
    // The whole box-drawing block, 0x2500 to 0x257F.
    for (char16_t c = 0x2500; c < 0x2580; ++c)
        text += QChar(c);
    return text;
}

void PrintTo(const SolidFont& f, std::ostream* os)
{
    *os << f.name;
}

void PrintTo(const SolidProfile& p, std::ostream* os)
{
    *os << p.name;
}

using SolidCase = std::tuple<SolidFont, SolidProfile>;

class GlyphSolids : public ::testing::TestWithParam<SolidCase> {};

TEST_P(GlyphSolids, ClosedOutwardWithoutDegenerateOrCrossingTriangles)
{
    const auto& [font, profile] = GetParam();
    const std::vector<GlyphOutline> glyphs = glyphOutlines(QString::fromUtf8(font.path), representativeText());
    // A file that cannot be loaded yields an empty list, so requiring more than 60 glyphs stops
    // the test instead of letting it pass with nothing checked.
    ASSERT_GT(glyphs.size(), 60u) << "cannot load " << font.path;

    MeshExtruder flat;
    BevelExtruder bevelled;
    std::size_t failures = 0;
    std::ostringstream report;
    for (const GlyphOutline& g : glyphs) {
        TextMesh mesh;
        try {
            // The bevelled path takes only the merged boundary. The flat path takes the whole
            // region, placed at the origin.
            mesh = profile.profile.bevelled()
                       ? bevelled.extrude(g.region.boundary, profile.profile)
                       : flat.extrude({PlacedRegion{&g.region, 0.0, 0.0}}, profile.profile.depth, MeshExtruder::Placement::AsGiven);
        } catch (const GeometryError& e) {
            // A thrown GeometryError counts that glyph as failed and moves on to the next glyph.
            ++failures;
            report << "\n  '" << g.text.toStdString() << "': " << e.what();
            continue;
        }
        const ::testing::AssertionResult checks[] = {isClosedManifold(mesh), normalsAgreeWithWinding(mesh),
                                                      noDegenerateTriangles(mesh), noSelfIntersections(mesh)};
        // Zero or negative signed volume counts as a failure, alongside the four checks.
        bool failed = signedVolume(mesh) <= 0.0;
        if (failed)
            report << "\n  '" << g.text.toStdString() << "' (glyph " << g.glyph << "): volume " << signedVolume(mesh);
        for (const auto& check : checks) {
            if (!check) {
                failed = true;
                report << "\n  '" << g.text.toStdString() << "' (glyph " << g.glyph << "): " << check.message();
            }
        }
        // A glyph counts once, however many of its checks fail.
        failures += failed ? 1 : 0;
    }
    EXPECT_EQ(failures, 0u) << "of " << glyphs.size() << " glyphs:" << report.str();
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphSolids, ::testing::Combine(::testing::ValuesIn(kSolidFonts), ::testing::ValuesIn(kSolidProfiles)),
                         [](const auto& info) {
                             // Names join font and profile, for example "TermesSerif_LargeRound".
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

struct TouchCase {
    const char* name;
    std::vector<std::vector<Point2>> contours;
};

// Parts that meet in a point or a corner resting on a side: before the merged boundary is made
// strict, four wall faces share one edge there; aligned bars leave corners on the fill's
// diagonals, which GLU turns into zero-area triangles.
const TouchCase kTouchCases[] = {
    {"CornerToCorner", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
    {"CornerOnSide", {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 1}, {1.5, 1.5}, {1, 2}, {0.5, 1.5}}}},
    {"HoleTouchingOutside", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 0}, {0.5, 1}, {1, 1.5}, {1.5, 1}}}},
    {"DoubleCrossBars",
     {{{-1, 0.25}, {1, 0.25}, {1, 0.375}, {-1, 0.375}},
      {{-1, -0.375}, {1, -0.375}, {1, -0.25}, {-1, -0.25}},
      {{0.25, -1}, {0.375, -1}, {0.375, 1}, {0.25, 1}},
      {{-0.375, -1}, {-0.25, -1}, {-0.25, 1}, {-0.375, 1}},
      {{-1, -0.0625}, {0, -0.0625}, {0, 0.0625}, {-1, 0.0625}}}},
};

void PrintTo(const TouchCase& c, std::ostream* os)
{
    *os << c.name;
}

class TouchingParts : public ::testing::TestWithParam<TouchCase> {};

TEST_P(TouchingParts, EveryEdgeJoinsExactlyTwoTriangles)
{
    ContourSet outline;
    // Each inner list becomes one closed contour.
    for (const auto& contour : GetParam().contours) {
        outline.points.insert(outline.points.end(), contour.begin(), contour.end());
        outline.closeContour();
    }
    GluTessellator tessellator;
    // Both meshes are built from the merged fill, not from the raw overlapping contours.
    const FilledRegion region = fillRegion(outline, tessellator);
    MeshExtruder flat;
    const TextMesh prism = flat.extrude({PlacedRegion{&region, 0.0, 0.0}}, 0.25, MeshExtruder::Placement::AsGiven);
    // The bevel is 1/32 wide and deep, with 2 segments.
    const TextMesh bevelled = extrudeBevelled(region.boundary, bevel(0.03125, 2));
    // Both meshes use the default ExactlyTwo sharing, so every edge must join exactly two
    // triangles.
    for (const TextMesh* mesh : {&prism, &bevelled}) {
        EXPECT_TRUE(isClosedManifold(*mesh));
        EXPECT_TRUE(noDegenerateTriangles(*mesh));
        EXPECT_TRUE(noSelfIntersections(*mesh));
        EXPECT_TRUE(normalsAgreeWithWinding(*mesh));
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, TouchingParts, ::testing::ValuesIn(kTouchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvex::test
