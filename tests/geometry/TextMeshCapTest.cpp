#include "geometry/outline/FilledRegion.h"
#include "MeshChecks.h"
#include "geometry/solid/MeshExtruder.h"
#include "TestFonts.h"
#include "support/TextMeshes.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextLayouter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

struct CounterCase {
    const char* name;
    TestFont font;
    const char* glyph;
};

// Glyphs whose counter surrounds the centre of their bounds, so the centred mesh has it at (0, 0).
const CounterCase kCounterCases[] = {
    {"LatoLowerO", TestFont::LatoBlack, "o"},
    {"LatoUpperO", TestFont::LatoBlack, "O"},
    {"LatoUpperD", TestFont::LatoBlack, "D"},
    {"LatoZero", TestFont::LatoBlack, "0"},
    {"HerosLowerO", TestFont::HerosBold, "o"},
    {"HerosUpperO", TestFont::HerosBold, "O"},
    {"HerosUpperD", TestFont::HerosBold, "D"},
    {"HerosZero", TestFont::HerosBold, "0"},
};

void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

class CounterStaysOpen : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterStaysOpen, CentreUncoveredStrokeCovered)
{
    TextShape shape;
    shape.text = QString::fromUtf8(GetParam().glyph);
    const TextMesh mesh = buildTextMesh(shape, testFont(GetParam().font));
    ASSERT_FALSE(mesh.empty());

    EXPECT_EQ(frontCapCoverage(mesh, {0.0013, 0.0017}), 0) << "counter is filled";
    // Just inside the left and right edges at mid-height lies the stroke of every glyph here.
    EXPECT_EQ(frontCapCoverage(mesh, {mesh.boundsMin.x() + 0.02, 0.0017}), 1) << "left stroke is missing";
    EXPECT_EQ(frontCapCoverage(mesh, {mesh.boundsMax.x() - 0.02, 0.0017}), 1) << "right stroke is missing";
}

INSTANTIATE_TEST_SUITE_P(Glyphs, CounterStaysOpen, ::testing::ValuesIn(kCounterCases),
                         [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

// A strike-through bar crosses the stem of "I". The bar runs counter-clockwise; the font's stem
// runs whichever way its format dictates. Where they overlap the front must be covered exactly
// once: twice means the outlines were not merged, zero means opposite windings cancelled.
class StrikeThroughStem : public ::testing::TestWithParam<TestFont> {};

TEST_P(StrikeThroughStem, OverlapCoveredOnce)
{
    const QRawFont& font = testFont(GetParam());
    TextShape shape;
    shape.text = QStringLiteral("I");
    shape.font.strikethrough = true;
    const TextGeometry geometry = buildTextGeometry(shape, font);
    ASSERT_EQ(geometry.placements.size(), 1u) << "the bar and the stem make one merged cluster";

    const TextMesh mesh = geometry.flatten();
    ASSERT_TRUE(isClosedManifold(mesh));

    const quint32 glyph = font.glyphIndexesForString(QStringLiteral("I")).value(0);
    const QRectF box = font.boundingRect(glyph);
    const double stemX = box.center().x() / font.pixelSize();
    const double barY = layOutText(shape, LayoutFaces{font, std::nullopt}).decoration.strikeCentre;
    ASSERT_GT(barY, 0.1);
    EXPECT_EQ(frontCapCoverage(mesh, {stemX + 0.0011, barY + 0.0013}), 1);
    EXPECT_EQ(maxFrontCapCoverage(mesh, 40, 40), 1);
}

INSTANTIATE_TEST_SUITE_P(Fonts, StrikeThroughStem, ::testing::Values(TestFont::LatoBlack, TestFont::HerosBold),
                         [](const ::testing::TestParamInfo<TestFont>& info) { return std::string(testFontName(info.param)); });

}  // namespace
}  // namespace morvex::test
