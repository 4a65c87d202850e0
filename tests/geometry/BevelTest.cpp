#include "geometry/solid/BevelExtruder.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/GeometryError.h"
#include "geometry/outline/GluTessellator.h"
#include "MeshChecks.h"
#include "geometry/solid/MeshExtruder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace morvex::test {
namespace {

ExtrusionProfile profile(double depth, double size, double bevelDepth, int segments)
{
    ExtrusionProfile p;
    p.depth = depth;
    p.bevelSize = size;
    p.bevelDepth = bevelDepth;
    p.bevelSegments = segments;
    return p;
}

ContourSet rectangle(double left, double bottom, double right, double top)
{
    ContourSet set;
    set.addRectangle(left, bottom, right, top);
    return set;
}

ContourSet polygon(int sides, double radius)
{
    ContourSet set;
    for (int i = 0; i < sides; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / sides;
        set.points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    set.closeContour();
    set.snapToGrid();
    return set;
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

TEST(BevelExtruder, ChamferedBoxHasTheExactShape)
{
    // A rectangle shrinks to a rectangle, so every size is known: each bevel slab holds
    // d * (W*H - (W+H)*s + 4/3 * s^2).
    const double w = 1.0, h = 0.5, s = 0.046875, d = 0.0390625, depth = 0.3;
    const TextMesh mesh = extrudeBevelled(rectangle(0, 0, w, h), profile(depth, s, d, 1));
    ASSERT_TRUE(isSoundSolid(mesh));
    EXPECT_NEAR(frontCapArea(mesh), (w - 2 * s) * (h - 2 * s), 1e-9);
    const double slab = d * (w * h - (w + h) * s + 4.0 / 3.0 * s * s);
    EXPECT_NEAR(signedVolume(mesh), w * h * (depth - 2 * d) + 2 * slab, 1e-7);
    EXPECT_EQ(mesh.boundsMin, QVector3D(0.0f, 0.0f, -0.15f));
    EXPECT_EQ(mesh.boundsMax, QVector3D(1.0f, 0.5f, 0.15f));
    // Caps first: the face material is the inset rectangle, front and back, two triangles each.
    EXPECT_EQ(mesh.faceIndexCount, 12u);
    for (std::size_t i = 0; i < mesh.faceIndexCount; ++i)
        EXPECT_EQ(std::abs(mesh.vertices[mesh.indices[i]].normal.z()), 1.0f);
    for (std::size_t i = mesh.faceIndexCount; i < mesh.indices.size(); ++i) {
        for (std::size_t j = 0; j < mesh.faceIndexCount; ++j)
            ASSERT_NE(mesh.indices[i], mesh.indices[j]) << "caps and sides share a vertex";
    }
}

TEST(BevelExtruder, SharpChamferCreasesAtCapWallAndCorners)
{
    // 45 degrees on every joint: above the 35-degree smooth angle, so each flat part keeps its
    // own normal: +-Z on the caps, the side's normal on the walls, halfway between on the bevel.
    const TextMesh mesh = extrudeBevelled(rectangle(0, 0, 1, 1), profile(0.4, 0.1, 0.1, 1));
    ASSERT_TRUE(isSoundSolid(mesh));
    const float r = std::sqrt(0.5f);
    for (std::size_t i = mesh.faceIndexCount; i < mesh.indices.size(); ++i) {
        const QVector3D n = mesh.vertices[mesh.indices[i]].normal;
        const bool wall = n.z() == 0.0f && (std::abs(n.x()) == 1.0f || std::abs(n.y()) == 1.0f);
        const bool bevel = std::abs(std::abs(n.z()) - r) < 1e-6f && std::abs(std::abs(n.x()) + std::abs(n.y()) - r) < 1e-6f;
        EXPECT_TRUE(wall || bevel) << "normal (" << n.x() << "," << n.y() << "," << n.z() << ")";
    }
}

TEST(BevelExtruder, RoundedProfileIsSmoothFromCapToWall)
{
    // A disc: no crease anywhere, so all side vertices at one position share one normal, which
    // is +Z where the bevel meets the cap and horizontal where it meets the wall.
    const TextMesh mesh = extrudeBevelled(polygon(96, 1.0), profile(0.5, 0.125, 0.125, 4));
    ASSERT_TRUE(isSoundSolid(mesh));
    std::map<std::tuple<float, float, float>, QVector3D> normalAt;
    for (std::size_t i = mesh.faceIndexCount; i < mesh.indices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[mesh.indices[i]];
        const auto key = std::make_tuple(v.position.x(), v.position.y(), v.position.z());
        const auto [found, inserted] = normalAt.try_emplace(key, v.normal);
        if (!inserted) {
            ASSERT_LT((found->second - v.normal).length(), 1e-6f)
                << "a crease at (" << v.position.x() << "," << v.position.y() << "," << v.position.z() << ")";
        }
        if (v.position.z() == 0.25f) {
            EXPECT_NEAR(v.normal.z(), 1.0f, 1e-6f) << "radius " << std::hypot(v.position.x(), v.position.y());
        }
        if (std::abs(v.position.z()) <= 0.125f) {
            EXPECT_NEAR(v.normal.z(), 0.0f, 1e-6f) << "z " << v.position.z();
        }
    }
}

double outlineArea(const ContourSet& outline)
{
    double area = 0.0;
    for (std::size_t c = 0; c < outline.contourCount(); ++c)
        area += outline.signedArea(c);
    return area;
}

struct NarrowCase {
    const char* name;
    ContourSet outline;
    ExtrusionProfile profile;
    bool shrinks;  // some part is too thin to keep any of its cap at the asked bevel
    std::vector<QPointF> capAt;  // points the front cap covers: one in every part
};

// Strokes thinner than twice the bevel. Where a whole part is that thin (a bar, a frame, a dot
// beside a thick part) the bevel shrinks until every part keeps some cap: its front at the depth
// asked and its back on the back plane. Where only a stretch of a part is (a hairline on a
// thick foot) the bevel narrows there into a lower ridge. It never turns over.
std::vector<NarrowCase> narrowCases()
{
    ContourSet frame = rectangle(0, 0, 1, 1);
    frame.append(rectangle(0.04, 0.04, 0.96, 0.96), 0, 0);
    frame.reverseContour(1);
    ContourSet hairlineSerif = rectangle(0, 0, 0.4, 0.2);  // a thick foot with a hairline stem
    hairlineSerif.append(rectangle(0.19, 0.2, 0.21, 0.9), 0, 0);
    ContourSet stemAndDot = rectangle(0, 0, 0.2, 0.6);       // an "i" whose dot is thinner than its stem
    stemAndDot.append(rectangle(0.07, 0.7, 0.13, 0.76), 0, 0);
    GluTessellator tessellator;
    return {
        {"ThinBarChamfer", rectangle(0, 0, 1, 0.03), profile(0.3, 0.06, 0.06, 1), true, {{0.5013, 0.0151}}},
        {"ThinBarRound", rectangle(0, 0, 1, 0.03), profile(0.3, 0.06, 0.06, 4), true, {{0.5013, 0.0151}}},
        // Its cap survives at the corners, where the frame is widest; its sides are ridges.
        {"FrameAroundCounter", frame, profile(0.3, 0.06, 0.05, 4), true, {}},
        {"DotBesideStem", stemAndDot, profile(0.3, 0.05, 0.05, 2), true, {{0.1013, 0.3011}, {0.1013, 0.7311}}},
        {"HairlineOnThickFoot", fillRegion(hairlineSerif, tessellator).boundary, profile(0.3, 0.06, 0.06, 3), false,
         {{0.1013, 0.1011}}},
        {"BevelWiderThanAll", rectangle(0, 0, 0.05, 0.05), profile(0.2, 1.0, 1.0, 8), true, {{0.0251, 0.0249}}},
    };
}

void PrintTo(const NarrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class NarrowStroke : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowStroke, KeepsTheDepthAndABevelWithoutFolding)
{
    const NarrowCase& c = GetParam();
    BevelExtruder extruder;
    const TextMesh mesh = extruder.extrude(c.outline, c.profile);
    ASSERT_TRUE(isSoundSolid(mesh));
    const float half = static_cast<float>(0.5 * c.profile.depth);
    EXPECT_EQ(mesh.boundsMin.z(), -half);
    EXPECT_EQ(mesh.boundsMax.z(), half);
    if (c.shrinks) {
        EXPECT_GT(extruder.bevelScale(), 0.0);
        EXPECT_LT(extruder.bevelScale(), 1.0);
    } else {
        EXPECT_EQ(extruder.bevelScale(), 1.0);
    }
    // Still a bevel: the front cap is smaller than the outline, and every part has some.
    EXPECT_LT(frontCapArea(mesh), outlineArea(c.outline) - 1e-6);
    for (const QPointF& p : c.capAt)
        EXPECT_EQ(frontCapCoverage(mesh, p), 1) << "at (" << p.x() << ", " << p.y() << ")";
}

INSTANTIATE_TEST_SUITE_P(Outlines, NarrowStroke, ::testing::ValuesIn(narrowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BevelExtruder, BevelDeeperThanHalfTheDepthMeetsInTheMiddle)
{
    const TextMesh mesh = extrudeBevelled(rectangle(0, 0, 1, 1), profile(0.2, 0.1, 5.0, 2));
    ASSERT_TRUE(isSoundSolid(mesh));
    EXPECT_EQ(mesh.boundsMin.z(), -0.1f);
    EXPECT_EQ(mesh.boundsMax.z(), 0.1f);
}

TEST(BevelExtruder, NoBevelGivesThePlainPrism)
{
    const ContourSet outline = polygon(12, 0.5);
    MeshExtruder flat;
    const TextMesh prism = flat.extrude(outline, 0.3, MeshExtruder::Placement::AsGiven);
    for (const ExtrusionProfile& p : {profile(0.3, 0.0, 0.1, 1), profile(0.3, -0.2, 0.1, 3), profile(0.3, 0.1, -1.0, 1)}) {
        const TextMesh mesh = extrudeBevelled(outline, p);
        ASSERT_TRUE(isSoundSolid(mesh));
        EXPECT_NEAR(signedVolume(mesh), signedVolume(prism), 1e-9);
        EXPECT_EQ(mesh.indices.size(), prism.indices.size());
    }
    EXPECT_TRUE(extrudeBevelled(ContourSet{}, profile(0.3, 0.1, 0.1, 1)).empty());
}

TEST(BevelExtruder, RejectsValuesItCannotBuild)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ContourSet square = rectangle(0, 0, 1, 1);
    ContourSet badPoint = square;
    badPoint.points[2].x = nan;
    const std::pair<const char*, std::pair<ContourSet, ExtrusionProfile>> cases[] = {
        {"depth", {square, profile(nan, 0.1, 0.1, 1)}},
        {"depth", {square, profile(-0.1, 0.1, 0.1, 1)}},
        {"bevelSize", {square, profile(0.3, inf, 0.1, 1)}},
        {"bevelDepth", {square, profile(0.3, 0.1, -inf, 1)}},
        {"bevelSegments", {square, profile(0.3, 0.1, 0.1, 0)}},
        {"bevelSegments", {square, profile(0.3, 0.1, 0.1, kMaxBevelSegments + 1)}},
        {"not finite", {badPoint, profile(0.3, 0.1, 0.1, 1)}},
    };
    for (const auto& [word, input] : cases) {
        try {
            extrudeBevelled(input.first, input.second);
            ADD_FAILURE() << "no error for bad " << word;
        } catch (const GeometryError& e) {
            EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
        }
    }
}

// The crossing check itself: a bevel made by shrinking a thin bar's cap by more than half its
// width turns the cap over, and its sides pass through each other.
TEST(MeshChecks, CrossingCheckCatchesAFoldedBevel)
{
    TextMesh mesh;
    const auto add = [&](float x, float y, float z) {
        mesh.vertices.push_back({QVector3D(x, y, z), QVector3D(0, 0, 1)});
    };
    add(0, 0, 0), add(1, 0, 0), add(1, 0.02f, 0), add(0, 0.02f, 0);                  // bottom
    add(0.06f, 0.06f, 0.1f), add(0.94f, 0.06f, 0.1f), add(0.94f, -0.04f, 0.1f), add(0.06f, -0.04f, 0.1f);  // top, inset too far
    mesh.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t j = (i + 1) % 4;
        mesh.indices.insert(mesh.indices.end(), {i, j, 4 + j, i, 4 + j, 4 + i});
    }
    EXPECT_TRUE(isClosedManifold(mesh));
    EXPECT_FALSE(noSelfIntersections(mesh));
}

}  // namespace
}  // namespace morvex::test
