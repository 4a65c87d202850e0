/*
 * Tests `resolveFont`: for a family, weight and italic request, it checks which face is chosen,
 * whether it is marked as a fallback, that italic style follows the request, and that the pixel
 * size is `kOutlinePixelSize`. Missing or empty families are expected to fall back to Lato Black,
 * upright or italic. Two more tests check how `qtFontWeight` maps OLE weights to Qt weights, and
 * that building by a missing family matches building from the Lato Black file.
 */
#include "geometry/layout/FontResolver.h"
#include "MeshChecks.h"
#include "TestFonts.h"
#include "support/TextMeshes.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace morvex::test {
namespace {

// `expectedFace` is the full face name compared with `faceName`, including the weight word, e.g.
// "DejaVu Sans Bold".
struct ResolveCase {
    const char* name;
    const char* family;
    int weight;
    bool italic;
    const char* expectedFace;
    bool expectedFallback;
};

// The machine has Lato (all weights) and DejaVu Sans, but no Arial Black.
const ResolveCase kResolveCases[] = {
    {"MissingFamilyFallsBackToLatoBlack", "Arial Black", 700, false, "Lato Black", true},
    {"MissingFamilyItalic", "Arial Black", 700, true, "Lato Black Italic", true},
    {"EmptyFamily", "", 400, false, "Lato Black", true},
    {"InstalledFamilyKeepsWeight", "DejaVu Sans", 700, false, "DejaVu Sans Bold", false},
    {"InstalledFamilyCaseInsensitive", "lato", 900, false, "Lato Black", false},
    {"InstalledFamilyLightWeight", "Lato", 300, false, "Lato Light", false},
    {"InstalledFamilyItalic", "Lato", 900, true, "Lato Black Italic", false},
};

void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResolveFont : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveFont, PicksRequestedOrHeaviestSans)
{
    const ResolveCase& c = GetParam();
    FontRequest request;
    request.family = QString::fromUtf8(c.family);
    request.weight = c.weight;
    request.italic = c.italic;
    const ResolvedFont resolved = resolveFont(request);

    ASSERT_TRUE(resolved.rawFont.isValid());
    EXPECT_EQ(resolved.faceName.toStdString(), c.expectedFace);
    EXPECT_EQ(resolved.isFallback, c.expectedFallback);
    // Italic must follow the request even on fallback, as in `MissingFamilyItalic`.
    EXPECT_EQ(resolved.rawFont.style() == QFont::StyleItalic, c.italic);
    EXPECT_EQ(resolved.rawFont.pixelSize(), kOutlinePixelSize);
}

INSTANTIATE_TEST_SUITE_P(Requests, ResolveFont, ::testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveFont, OleWeightsMapToNearestQtWeight)
{
    // 0 is mapped to Normal, 640 to DemiBold and 660 to Bold, so the cut-over lies between 640 and
    // 660; 1000, above Black, still maps to Black.
    EXPECT_EQ(qtFontWeight(0), QFont::Normal);  // OLE "don't care"
    EXPECT_EQ(qtFontWeight(100), QFont::Thin);
    EXPECT_EQ(qtFontWeight(400), QFont::Normal);
    EXPECT_EQ(qtFontWeight(640), QFont::DemiBold);
    EXPECT_EQ(qtFontWeight(660), QFont::Bold);
    EXPECT_EQ(qtFontWeight(900), QFont::Black);
    EXPECT_EQ(qtFontWeight(1000), QFont::Black);
}

// Building by request draws the same face as building with that face's file.
TEST(ResolveFont, BuildByRequestUsesResolvedFace)
{
    TextShape shape;
    shape.text = QStringLiteral("Morvex\rActiveX");
    shape.font.family = QStringLiteral("Arial Black");
    shape.font.weight = 700;
    // Built without a face, so the family is resolved; Arial Black is missing and falls back to
    // Lato Black. The test then compares only index counts and bounds against the file-built mesh.
    const TextMesh resolved = buildTextMesh(shape);
    const TextMesh fromFile = buildTextMesh(shape, testFont(TestFont::LatoBlack));
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(resolved.indices.size(), fromFile.indices.size());
    EXPECT_EQ(resolved.boundsMin, fromFile.boundsMin);
    EXPECT_EQ(resolved.boundsMax, fromFile.boundsMax);
}

}  // namespace
}  // namespace morvex::test
