/*
 * Builds text meshes from test fonts and checks their layout, measured in em: line breaks,
 * centring on the origin, depth, tessellation quality, alignment, empty and underlined text,
 * kerning, and which inputs throw GeometryError. buildIn fills a TextShape and passes it with a
 * loaded test font to buildTextMesh, and the width and height helpers read the resulting mesh
 * bounds. The parameterised suites take every pair of the two test fonts with a table of cases.
 * PrintTo and the name lambdas make each case show up under its own name.
 */
#include "geometry/GeometryError.h"
#include "MeshChecks.h"
#include "TestFonts.h"
#include "support/TextMeshes.h"
#include "support/Bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace morvex::test {
namespace {

// Leaves every other TextShape field, such as extrusion and font style, at its default. Quality 5
// and centred alignment are the values the unparameterised tests rely on.
TextMesh buildIn(TestFont font, const QString& text, int quality = 5, TextAlignment alignment = TextAlignment::Center)
{
    TextShape shape;
    shape.text = text;
    shape.quality = quality;
    shape.alignment = alignment;
    return buildTextMesh(shape, testFont(font));
}

double lineSpacingOf(const QRawFont& font)
{
    // Divides by the pixel size so the spacing is in em, the same unit as the mesh coordinates
    // that EachBreakAddsOneLineSpacing compares it with.
    return (font.ascent() + font.descent() + font.leading()) / font.pixelSize();
}

float width(const TextMesh& mesh)
{
    // Both helpers read the mesh bounds, so an empty mesh, whose bounds are both zero vectors, has
    // zero width and height.
    return mesh.boundsMax.x() - mesh.boundsMin.x();
}

float height(const TextMesh& mesh)
{
    return mesh.boundsMax.y() - mesh.boundsMin.y();
}

// lines counts text lines, empty ones included, and letters counts the "A" glyphs that end up with
// ink.
struct LineBreakCase {
    const char* name;
    const char* text;
    int lines;
    int letters;
};

// "A" on the first and last line; every break in between adds one line spacing.
const LineBreakCase kLineBreakCases[] = {
    {"Cr", "A\rA", 2, 2},
    {"CrLf", "A\r\nA", 2, 2},
    {"Lf", "A\nA", 2, 2},
    {"EmptyLineBetweenCrs", "A\r\rA", 3, 2},
    {"EmptyLineBetweenCrLfs", "A\r\n\r\nA", 3, 2},
    {"LfThenCrIsTwoBreaks", "A\n\rA", 3, 2},
    {"FourLines", "A\rA\r\nA\nA", 4, 4},
};

// gtest calls this to print a parameter in failure messages, so a case shows its name rather than
// the struct's raw bytes.
void PrintTo(const LineBreakCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineBreaks : public ::testing::TestWithParam<std::tuple<TestFont, LineBreakCase>> {};

// For example, "A\r\rA" has 3 lines, so its height must be 2 × spacing plus the height of one "A".
// The width matches a single "A", because every line holds at most one, and the front cap area is
// twice that of one "A".
TEST_P(LineBreaks, EachBreakAddsOneLineSpacing)
{
    const auto& [font, c] = GetParam();
    const TextMesh single = buildIn(font, QStringLiteral("A"));
    const TextMesh stacked = buildIn(font, QString::fromUtf8(c.text));
    const double spacing = lineSpacingOf(testFont(font));
    // If the font's line spacing is not above 0.9 em, the case stops here and never runs the
    // height comparison.
    ASSERT_GT(spacing, 0.9);

    EXPECT_NEAR(height(stacked), (c.lines - 1) * spacing + height(single), 1e-4);
    EXPECT_NEAR(width(stacked), width(single), 1e-4);
    EXPECT_NEAR(frontCapArea(stacked), c.letters * frontCapArea(single), 1e-4);
}

// Two fonts times seven cases gives 14 tests, each named from the font name, "_" and the case
// name.
INSTANTIATE_TEST_SUITE_P(Breaks, LineBreaks,
                         ::testing::Combine(::testing::Values(TestFont::LatoBlack, TestFont::HerosBold),
                                            ::testing::ValuesIn(kLineBreakCases)),
                         [](const auto& info) {
                             return std::string(testFontName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

TEST(TextMeshLayout, BoundsCentredOnOrigin)
{
    for (TestFont font : {TestFont::LatoBlack, TestFont::HerosBold}) {
        // The texts cover ink below the baseline ("g", "___"), a kerned pair, and empty lines
        // before and after the ink ("\r\rAb\r"). In each case the mesh bounds must still be
        // centred.
        for (const char* text : {"Morvex\rActiveX", "g", "Ty", "\r\rAb\r", "___"}) {
            SCOPED_TRACE(std::string(testFontName(font)) + " \"" + text + "\"");
            const TextMesh mesh = buildIn(font, QString::fromUtf8(text));
            ASSERT_FALSE(mesh.empty());
            // Exact up to half a step of the 1/65536 em geometry grid.
            const QVector3D centre = (mesh.boundsMin + mesh.boundsMax) / 2;
            EXPECT_NEAR(centre.x(), 0.0, 1e-5);
            EXPECT_NEAR(centre.y(), 0.0, 1e-5);
            // Exact rather than near, because the extrusion is split evenly about z = 0, as
            // DepthIsExtrusionInEm shows.
            EXPECT_EQ(centre.z(), 0.0f);
        }
    }
}

TEST(TextMeshLayout, DepthIsExtrusionInEm)
{
    // The depth is split evenly about z = 0. For example, an extrusion of 2.5 gives bounds from
    // -1.25 to 1.25 in z.
    for (double extrusion : {0.05, 0.3, 1.0, 2.5}) {
        SCOPED_TRACE(extrusion);
        TextShape shape;
        shape.text = QStringLiteral("Morvex");
        shape.extrusion = extrusion;
        const TextMesh mesh = buildTextMesh(shape, testFont(TestFont::LatoBlack));
        EXPECT_FLOAT_EQ(mesh.boundsMax.z(), static_cast<float>(extrusion / 2));
        EXPECT_FLOAT_EQ(mesh.boundsMin.z(), static_cast<float>(-extrusion / 2));
        // Glyph size does not depend on the depth; "M" in these fonts is about 0.7 em tall.
        EXPECT_GT(height(mesh), 0.6f);
        EXPECT_LT(height(mesh), 1.0f);
    }
}

TEST(TextMeshLayout, HigherQualityGivesMoreTriangles)
{
    for (TestFont font : {TestFont::LatoBlack, TestFont::HerosBold}) {
        SCOPED_TRACE(testFontName(font));
        const QString text = QStringLiteral("Morvex\rActiveX");
        // Three indices make one triangle, so comparing index counts compares triangle counts.
        const std::size_t coarse = buildIn(font, text, 1).indices.size();
        const std::size_t medium = buildIn(font, text, 5).indices.size();
        const std::size_t fine = buildIn(font, text, 10).indices.size();
        // Quality 1 is near one segment per curve already, so the step to 5 is smaller than
        // the step from 5 to 10.
        EXPECT_LT(coarse, medium);
        // Fine must be more than twice medium, not just larger.
        EXPECT_LT(2 * medium, fine);
    }
}

// Two lines of the same glyph, one short and one long: the short (top) line's edges must follow
// the alignment relative to the long one.
struct AlignmentCase {
    const char* name;
    TextAlignment alignment;
};

void PrintTo(const AlignmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class Alignment : public ::testing::TestWithParam<std::tuple<TestFont, AlignmentCase>> {};

TEST_P(Alignment, ShortLinePlacedWithinLongLine)
{
    const auto& [font, c] = GetParam();
    // The short line sits on top. With two lines and the bounds centred, the baseline region
    // splits so that y > 0 holds only the top line's vertices.
    const TextMesh mesh = buildIn(font, QStringLiteral("I\rIIIIII"), 5, c.alignment);
    Bounds top;  // of the short line's letters, the ones above the base line
    for (const MeshVertex& v : mesh.vertices) {
        if (v.position.y() > 0.0f)
            top.add(v.position);
    }
    // One "I" is far narrower than half of six. So with Left alignment the short line ends left of
    // x = 0, with Right it starts right of it, and with Center its two edges sum to about zero.
    const float topMin = top.min.x(), topMax = top.max.x();
    const float tolerance = 0.02f;  // side bearings of "I" differ slightly between left and right
    switch (c.alignment) {
    case TextAlignment::Left:
        EXPECT_NEAR(topMin, mesh.boundsMin.x(), tolerance);
        EXPECT_LT(topMax, 0.0f);
        break;
    case TextAlignment::Center:
        EXPECT_NEAR(topMin + topMax, 0.0f, tolerance);
        break;
    case TextAlignment::Right:
        EXPECT_NEAR(topMax, mesh.boundsMax.x(), tolerance);
        EXPECT_GT(topMin, 0.0f);
        break;
    }
}

const AlignmentCase kAlignmentCases[] = {
    {"Left", TextAlignment::Left},
    {"Center", TextAlignment::Center},
    {"Right", TextAlignment::Right},
};

INSTANTIATE_TEST_SUITE_P(Alignments, Alignment,
                         ::testing::Combine(::testing::Values(TestFont::LatoBlack, TestFont::HerosBold),
                                            ::testing::ValuesIn(kAlignmentCases)),
                         [](const auto& info) {
                             return std::string(testFontName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

TEST(TextMeshLayout, TextWithoutInkGivesEmptyMesh)
{
    // These texts hold only line breaks, spaces and a tab. The mesh must have no vertices and both
    // bounds must stay at the zero vector.
    for (const char* text : {"", "\r", "\r\n", "\n\n", "   ", " \r \r\n\t"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        const TextMesh mesh = buildIn(TestFont::LatoBlack, QString::fromUtf8(text));
        EXPECT_TRUE(mesh.empty());
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_EQ(mesh.boundsMin, QVector3D());
        EXPECT_EQ(mesh.boundsMax, QVector3D());
    }
}

// With underline on, three spaces must still produce a closed bar: wider than 0.3 em and thinner
// than 0.15 em.
TEST(TextMeshLayout, UnderlinedSpacesGiveABar)
{
    TextShape shape;
    shape.text = QStringLiteral("   ");
    shape.font.underline = true;
    const TextMesh mesh = buildTextMesh(shape, testFont(TestFont::LatoBlack));
    ASSERT_FALSE(mesh.empty());
    EXPECT_TRUE(isClosedManifold(mesh));
    EXPECT_GT(width(mesh), 0.3f);
    EXPECT_LT(height(mesh), 0.15f);
}

// Kerning: "AV" is set tighter than the two glyphs' plain advances would place them.
TEST(TextMeshLayout, KerningTightensPairs)
{
    for (TestFont font : {TestFont::LatoBlack, TestFont::HerosBold}) {
        SCOPED_TRACE(testFontName(font));
        const QRawFont& raw = testFont(font);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("AV"));
        ASSERT_EQ(glyphs.size(), 2);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        const QRectF a = raw.boundingRect(glyphs[0]);
        const QRectF v = raw.boundingRect(glyphs[1]);
        // This is the ink width if V started exactly at A's advance: A's advance plus V's right
        // ink edge minus A's left ink edge, in em. For example, an advance of 0.7, a right edge of
        // 0.68 and a left edge of 0 give 1.38, so the mesh must be narrower than 1.36.
        const double unkerned = (advances[0].x() + v.right() - a.left()) / raw.pixelSize();

        const TextMesh mesh = buildIn(font, QStringLiteral("AV"));
        EXPECT_LT(width(mesh), unkerned - 0.02);
    }
}

struct InvalidShapeCase {
    const char* name;
    int quality;
    double extrusion;
};

// Quality 1, 5 and 10 are built successfully elsewhere in this file. Here 0 and 11 must throw, as
// must a negative, NaN or infinite extrusion.
const InvalidShapeCase kInvalidShapes[] = {
    {"QualityZero", 0, 0.3},
    {"QualityEleven", 11, 0.3},
    {"NegativeExtrusion", 5, -0.1},
    {"NaNExtrusion", 5, std::numeric_limits<double>::quiet_NaN()},
    {"InfiniteExtrusion", 5, std::numeric_limits<double>::infinity()},
};

void PrintTo(const InvalidShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvalidShape : public ::testing::TestWithParam<InvalidShapeCase> {};

TEST_P(InvalidShape, Throws)
{
    TextShape shape;
    shape.text = QStringLiteral("Morvex");
    shape.quality = GetParam().quality;
    shape.extrusion = GetParam().extrusion;
    // Both buildTextMesh overloads, with an explicit font and without one, must reject the shape.
    EXPECT_THROW(buildTextMesh(shape, testFont(TestFont::LatoBlack)), GeometryError);
    EXPECT_THROW(buildTextMesh(shape), GeometryError);
}

INSTANTIATE_TEST_SUITE_P(Shapes, InvalidShape, ::testing::ValuesIn(kInvalidShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextMeshLayout, InvalidFontThrows)
{
    TextShape shape;
    shape.text = QStringLiteral("Morvex");
    // A default-constructed QRawFont is not valid.
    EXPECT_THROW(buildTextMesh(shape, QRawFont()), GeometryError);
}

}  // namespace
}  // namespace morvex::test
