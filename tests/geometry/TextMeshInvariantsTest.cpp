/*
 * Builds text meshes from the test font files for a table of texts and settings and checks that
 * each is a closed, outward-facing, merged prism of the requested depth. The fixture's build()
 * copies a row into a TextShape and hands it, with the row's face, to buildTextMesh. The test then
 * checks topology, normals and bounds, compares volume with cap area times depth, checks that no
 * sampled point of the front is covered twice, and checks the z extent.
 */
#include "MeshChecks.h"
#include "TestFonts.h"
#include "support/TextMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace morvex::test {
namespace {

// Defaults are quality 5, no bars, centred alignment and depth 0.3; rows fill fields in order and
// stop at what they vary, so LatoCoarse only lowers quality to 1.
struct InvariantCase {
    const char* name;
    TestFont font;
    const char* text;
    int quality = 5;
    bool underline = false;
    bool strikethrough = false;
    TextAlignment alignment = TextAlignment::Center;
    double extrusion = 0.3;
};

// Texts chosen for counters (o e A R 8 B @), composite accents, kerned pairs that touch, and bars
// that cross descenders and stems, in both outline conventions (TrueType and CFF).
const InvariantCase kInvariantCases[] = {
    {"LatoMorvexActiveX", TestFont::LatoBlack, "Morvex\rActiveX"},
    {"HerosMorvexActiveX", TestFont::HerosBold, "Morvex\rActiveX"},
    {"LatoCounters", TestFont::LatoBlack, "oeAR8B@&%"},
    {"HerosCounters", TestFont::HerosBold, "oeAR8B@&%"},
    {"LatoCoarse", TestFont::LatoBlack, "Morvex\rActiveX", 1},
    {"HerosFine", TestFont::HerosBold, "Morvex\rActiveX", 10},
    {"LatoBarsThroughDescenders", TestFont::LatoBlack, "gjpqy Qg\rIHT", 5, true, true},
    {"HerosBarsThroughDescenders", TestFont::HerosBold, "gjpqy Qg\rIHT", 5, true, true},
    {"LatoItalicUnderlined", TestFont::LatoBlackItalic, "ActiveX\rfijl", 5, true, false},
    {"LatoAccents", TestFont::LatoBlack, "\u00c5\u00e7\u00e9\u00f1\u00d8\u00df\u0141\u00e6", 3},
    {"HerosAccents", TestFont::HerosBold, "\u00c5\u00e7\u00e9\u00f1\u00d8\u00df\u0141\u00e6", 3},
    {"LatoKernedPairs", TestFont::LatoBlack, "AVAWAT Ty.LT'", 7},
    {"HerosRightAlignedBlankLines", TestFont::HerosBold, "Morvex\r\n\r\nActiveX\n", 5, false, true,
     TextAlignment::Right},
    {"LatoThinSlab", TestFont::LatoBlack, "Slab", 5, false, false, TextAlignment::Left, 0.02},
};

void PrintTo(const InvariantCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextMeshInvariants : public ::testing::TestWithParam<InvariantCase> {
protected:
    // Only the row's fields are copied; every other shape field keeps its default.
    TextMesh build() const
    {
        const InvariantCase& c = GetParam();
        TextShape shape;
        shape.text = QString::fromUtf8(c.text);
        shape.quality = c.quality;
        shape.font.underline = c.underline;
        shape.font.strikethrough = c.strikethrough;
        shape.alignment = c.alignment;
        shape.extrusion = c.extrusion;
        return buildTextMesh(shape, testFont(c.font));
    }
};

TEST_P(TextMeshInvariants, ClosedOutwardFacingAndMerged)
{
    const InvariantCase& c = GetParam();
    const TextMesh mesh = build();
    ASSERT_FALSE(mesh.empty());

    EXPECT_TRUE(isClosedManifold(mesh));
    EXPECT_TRUE(normalsAgreeWithWinding(mesh));
    EXPECT_TRUE(boundsMatchVertices(mesh));

    // A straight prism: volume is cap area times depth, positive when the faces point outward.
    const double area = frontCapArea(mesh);
    // The tolerance is relative: a cap area of 2.0 at depth 0.3 must give a volume of 0.6 within
    // 0.00006.
    const double volume = signedVolume(mesh);
    EXPECT_GT(area, 0.0);
    EXPECT_NEAR(volume, area * c.extrusion, 1e-4 * area * c.extrusion);

    // Overlapping contours are merged: no point of the front is covered twice.
    EXPECT_EQ(maxFrontCapCoverage(mesh, 64, 32), 1);

    // The solid is centred on z = 0: LatoThinSlab's depth of 0.02 gives z from -0.01 to 0.01.
    EXPECT_FLOAT_EQ(mesh.boundsMax.z(), static_cast<float>(c.extrusion / 2));
    EXPECT_FLOAT_EQ(mesh.boundsMin.z(), static_cast<float>(-c.extrusion / 2));
}

INSTANTIATE_TEST_SUITE_P(FontsAndTexts, TextMeshInvariants, ::testing::ValuesIn(kInvariantCases),
                         [](const ::testing::TestParamInfo<InvariantCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvex::test
