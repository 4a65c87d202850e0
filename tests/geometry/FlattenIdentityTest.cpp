/*
 * Checks that the placement-based builder (`buildTextMesh`) gives the same cap triangles, side
 * triangles and bounds as `buildReferenceTextMesh` for the same shape and face. Meshes are
 * compared as sorted lists of rotated triangles, split at `faceIndexCount` into caps and sides, so
 * vertex and triangle order never matter. Each case in `kIdentityCases` runs twice: once with the
 * face given as a file handle, and once with the face found from a family and weight. A separate
 * test builds one text, then another, then the first again, to show the shared cache leaves the
 * result unchanged.
 */
#include "ReferenceTextOutliner.h"
#include "TestFonts.h"
#include "geometry/TextGeometryBuilder.h"
#include "support/TextMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

using Vertex = std::array<float, 6>;  // position, normal
using Triangle = std::array<Vertex, 3>;

// Packs a vertex into six floats so that `std::array`'s equality and lexicographic ordering
// compare whole triangles; equality is exact, with no float tolerance.
Vertex vertexOf(const MeshVertex& v)
{
    return {v.position.x(), v.position.y(), v.position.z(), v.normal.x(), v.normal.y(), v.normal.z()};
}

// Triangles of [begin, end) with the smallest vertex first (winding kept), sorted: two meshes
// with the same triangles give the same list whatever their vertex and triangle order.
std::vector<Triangle> sortedTriangles(const TextMesh& mesh, std::size_t begin, std::size_t end)
{
    std::vector<Triangle> out;
    // A trailing group of fewer than three indices is skipped; `begin` must lie on a triangle
    // boundary or the triples come out misaligned.
    for (std::size_t i = begin; i + 2 < end; i += 3) {
        Triangle t{vertexOf(mesh.vertices[mesh.indices[i]]), vertexOf(mesh.vertices[mesh.indices[i + 1]]),
                   vertexOf(mesh.vertices[mesh.indices[i + 2]])};
        // Rotating rather than sorting keeps the cyclic order, so winding stays part of the
        // comparison: (B, A, C) with A smallest becomes (A, C, B), never (A, B, C).
        const auto smallest = std::min_element(t.begin(), t.end());
        std::rotate(t.begin(), smallest, t.end());
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

::testing::AssertionResult sameTriangles(const TextMesh& actual, const TextMesh& expected)
{
    // The cap index count is checked first because it is the split point for both triangle ranges
    // compared below.
    if (actual.faceIndexCount != expected.faceIndexCount)
        return ::testing::AssertionFailure() << "cap indices " << actual.faceIndexCount << ", expected "
                                             << expected.faceIndexCount;
    const auto compare = [](const std::vector<Triangle>& a, const std::vector<Triangle>& b, const char* part) {
        if (a == b)
            return ::testing::AssertionSuccess();
        // Counts mismatches position by position over the shorter list only; one extra triangle
        // early on shifts every later one, so this number is only a rough hint.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            differing += a[i] != b[i];
        return ::testing::AssertionFailure() << part << ": " << a.size() << " triangles against " << b.size()
                                             << ", " << differing << " differ in sorted order";
    };
    if (auto caps = compare(sortedTriangles(actual, 0, actual.faceIndexCount),
                            sortedTriangles(expected, 0, expected.faceIndexCount), "caps");
        !caps)
        return caps;
    if (auto sides = compare(sortedTriangles(actual, actual.faceIndexCount, actual.indices.size()),
                             sortedTriangles(expected, expected.faceIndexCount, expected.indices.size()), "sides");
        !sides)
        return sides;
    // Bounds must match exactly, not within a tolerance.
    if (actual.boundsMin != expected.boundsMin || actual.boundsMax != expected.boundsMax)
        return ::testing::AssertionFailure() << "bounds differ";
    return ::testing::AssertionSuccess();
}

// Aggregate-initialised by position in `kIdentityCases`, so reordering fields changes what every
// case means; omitted fields take these defaults.
struct IdentityCase {
    const char* name;
    TestFont font;
    const char* text;
    int quality = 5;
    bool underline = false;
    bool strikethrough = false;
    TextAlignment alignment = TextAlignment::Center;
    double extrusion = 0.3;
};

// Texts with kerned and touching pairs (merged clusters), accents, bars through descenders,
// several lines and alignments, in both outline conventions and at several qualities.
const IdentityCase kIdentityCases[] = {
    {"LatoDemo", TestFont::LatoBlack, "Morvex\rActiveX"},
    {"HerosDemo", TestFont::HerosBold, "Morvex\rActiveX"},
    {"LatoCoarse", TestFont::LatoBlack, "Morvex\rActiveX", 1},
    {"HerosFine", TestFont::HerosBold, "Morvex\rActiveX", 10},
    {"LatoKernedPairs", TestFont::LatoBlack, "AVAWAT Ty.LT' fijl", 7},
    {"HerosKernedPairs", TestFont::HerosBold, "AVAWAT Ty.LT' fijl", 3},
    {"LatoBars", TestFont::LatoBlack, "gjpqy Qg\rIHT", 5, true, true},
    {"HerosBarsRight", TestFont::HerosBold, "gjpqy Qg\r\n\r\nIHT", 5, true, true, TextAlignment::Right},
    {"LatoItalicLeft", TestFont::LatoBlackItalic, "ActiveX\rfijl\nW", 5, true, false, TextAlignment::Left},
    {"LatoAccents", TestFont::LatoBlack, "\u00c5\u00e7\u00e9\u00f1\u00d8\u00df\u0141\u00e6", 3},
    {"HerosCountersDeep", TestFont::HerosBold, "oeAR8B@&%", 5, false, false, TextAlignment::Center, 1.7},
};

// Lets gtest print the case name in failure messages instead of a byte dump of the struct.
void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlattenIdentity : public ::testing::TestWithParam<IdentityCase> {
protected:
    // Leaves the font request at its default; the face comes either from the `QRawFont` passed
    // beside the shape or from the family and weight set in `ResolvedFamilyGivesTheSameMesh`.
    TextShape shape() const
    {
        const IdentityCase& c = GetParam();
        TextShape s;
        s.text = QString::fromUtf8(c.text);
        s.quality = c.quality;
        s.font.underline = c.underline;
        s.font.strikethrough = c.strikethrough;
        s.alignment = c.alignment;
        s.extrusion = c.extrusion;
        return s;
    }
};

// The placements, flattened and centred, are the mesh the single-face path made in one piece.
TEST_P(FlattenIdentity, SameTrianglesAsTheSingleMeshPath)
{
    const QRawFont& font = testFont(GetParam().font);
    const TextMesh expected = buildReferenceTextMesh(shape(), font);
    // Stops the test if the reference is empty, since two empty meshes would compare equal and
    // prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(sameTriangles(buildTextMesh(shape(), font), expected));
}

// Laid out through the font database (with fallback on) the same face gives the same mesh.
TEST_P(FlattenIdentity, ResolvedFamilyGivesTheSameMesh)
{
    const IdentityCase& c = GetParam();
    TextShape s = shape();
    // Maps each test font to the family, weight and italic flag that should resolve to the same
    // face file.
    switch (c.font) {
    case TestFont::LatoBlack:
    case TestFont::LatoBlackItalic:
        s.font.family = QStringLiteral("Lato");
        s.font.weight = 900;
        s.font.italic = c.font == TestFont::LatoBlackItalic;
        break;
    case TestFont::HerosBold:
        s.font.family = QStringLiteral("TeX Gyre Heros");
        s.font.weight = 700;
        break;
    }
    // The expected mesh is still built from the file face, so only the resolved side differs.
    EXPECT_TRUE(sameTriangles(buildTextMesh(s), buildReferenceTextMesh(shape(), testFont(c.font))));
}

// The generated names come from `name`, so they must be unique and consist only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Texts, FlattenIdentity, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

// A shared cluster cache must not change the outcome: the same text built again after other
// texts filled the cache gives the same mesh.
TEST(FlattenIdentity, RepeatedBuildsAgree)
{
    TextShape shape;
    shape.text = QStringLiteral("AVATAR Typo\rWAVE");
    const QRawFont& font = testFont(TestFont::LatoBlack);
    const TextMesh first = buildTextMesh(shape, font);
    TextShape other = shape;
    other.text = QStringLiteral("VAT AVA\rTAW");
    (void)buildTextGeometry(other, font);
    EXPECT_TRUE(sameTriangles(buildTextMesh(shape, font), first));
}

}  // namespace
}  // namespace morvex::test
