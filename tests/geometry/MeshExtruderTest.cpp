/*
 * Tests MeshExtruder on hand-built outlines. ExtrudedOutline turns each OutlineCase into a
 * ContourSet, extrudes it 0.4 deep as given, and checks that the solid is closed and faces
 * outward, with cap area, volume and coverage matching the non-zero fill. WallNormals extrudes
 * regular polygons and checks whether wall normals are shared across a corner or split per side,
 * depending on how the turn at each corner compares with the 35-degree crease angle. Two plain
 * tests cover centred placement and outlines that fill nothing.
 */
#include "geometry/outline/ContourSet.h"
#include "MeshChecks.h"
#include "geometry/solid/MeshExtruder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

enum class Turn { Ccw, Cw };

void addSquare(ContourSet& set, double x0, double y0, double x1, double y1, Turn turn)
{
    // For Cw, the contour just added is reversed; it is the last one in the set.
    set.addRectangle(x0, y0, x1, y1);
    if (turn == Turn::Cw)
        set.reverseContour(set.contourCount() - 1);
}

void addPolygon(ContourSet& set, int sides, double radius)
{
    for (int i = 0; i < sides; ++i) {
        // Corners sit at angles 2πi/sides going counter-clockwise, the first at (radius, 0).
        const double angle = 2.0 * std::numbers::pi * i / sides;
        set.points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    set.closeContour();
}

// Areas follow the non-zero union. In OverlapCcw, two unit squares overlap in a 0.5 by 0.5 square,
// giving 1 + 1 - 0.25 = 1.75. In CrossOfBars, two 2 by 0.25 bars overlap in a 0.25 by 0.25 square,
// giving 0.5 + 0.5 - 0.0625 = 0.9375. In the hole cases, the inner square runs opposite to the
// outer one, giving 1 - 0.25 = 0.75.
struct OutlineCase {
    const char* name;
    std::vector<std::vector<Point2>> contours;
    double area;      // of the filled region under the non-zero rule
    QPointF probe;    // a point inside the filled region
    bool pinched = false;  // parts meet in a single point, so four wall faces share one edge there
};

ContourSet toContours(const std::vector<std::vector<Point2>>& contours)
{
    ContourSet set;
    for (const auto& contour : contours) {
        // Each inner list becomes one closed contour, its points kept in order.
        set.points.insert(set.points.end(), contour.begin(), contour.end());
        set.closeContour();
    }
    return set;
}

const std::vector<Point2> kUnitCcw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Both constants trace the same unit square, in opposite directions.
const std::vector<Point2> kUnitCw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Coordinates are multiples of 1/65536 so rounding to the geometry grid changes no area.
// Probes sit off the cap's likely diagonals so they never land on a shared edge.
const OutlineCase kOutlineCases[] = {
    {"SquareCcw", {kUnitCcw}, 1.0, {0.3, 0.6}},
    {"SquareCw", {kUnitCw}, 1.0, {0.3, 0.6}},
    {"HoleCffStyle", {kUnitCcw, {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}}}, 0.75, {0.1, 0.6}},
    {"HoleTrueTypeStyle", {kUnitCw, {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}}, 0.75, {0.1, 0.6}},
    {"OverlapCcw", {kUnitCcw, {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}}}, 1.75, {0.7, 0.8}},
    {"OverlapCw", {kUnitCw, {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}}}, 1.75, {0.7, 0.8}},
    {"NestedSameWay", {{{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}, kUnitCcw}, 9.0, {0.3, 0.6}},
    {"CrossOfBars", {{{-1, -0.125}, {1, -0.125}, {1, 0.125}, {-1, 0.125}}, {{-0.125, 1}, {-0.125, -1}, {0.125, -1}, {0.125, 1}}}, 0.9375, {0.01, 0.02}},
    {"TouchingCorners", {kUnitCcw, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}, 2.0, {1.3, 1.6}, true},
    {"Bowtie", {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}, 0.5, {0.9, 0.5}, true},
};

// gtest calls this to name a case in its failure output.
void PrintTo(const OutlineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtrudedOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(ExtrudedOutline, ClosedOutwardAndFilledByNonZeroRule)
{
    const OutlineCase& c = GetParam();
    const double depth = 0.4;
    MeshExtruder extruder;
    // AsGiven is used so that the case's probe point and area apply to the mesh coordinates
    // unchanged.
    const TextMesh mesh = extruder.extrude(toContours(c.contours), depth, MeshExtruder::Placement::AsGiven);

    // In pinched cases, four wall faces meet at one edge at the touch point, so only balanced use
    // per direction is required there.
    EXPECT_TRUE(isClosedManifold(mesh, c.pinched ? EdgeSharing::EvenPerDirection : EdgeSharing::ExactlyTwo));
    EXPECT_TRUE(normalsAgreeWithWinding(mesh));
    EXPECT_TRUE(boundsMatchVertices(mesh));
    EXPECT_NEAR(frontCapArea(mesh), c.area, 1e-6);
    // A prism's volume is its cap area times its depth: 0.75 * 0.4 = 0.3 for the holed square.
    EXPECT_NEAR(signedVolume(mesh), c.area * depth, 1e-6);
    EXPECT_EQ(frontCapCoverage(mesh, c.probe), 1);
    // Grid points with coverage 0, such as holes or points outside the fill, are allowed. Any
    // point with coverage above 1 means cap triangles overlap.
    EXPECT_EQ(maxFrontCapCoverage(mesh, 37, 29), 1);
}

INSTANTIATE_TEST_SUITE_P(Outlines, ExtrudedOutline, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<const MeshVertex*> wallVertices(const TextMesh& mesh)
{
    std::vector<const MeshVertex*> walls;
    for (const MeshVertex& v : mesh.vertices) {
        // Walls are picked out by a normal z that is exactly zero.
        if (v.normal.z() == 0.0f)
            walls.push_back(&v);
    }
    return walls;
}

struct CreaseCase {
    const char* name;
    int sides;
    bool smooth;  // turn per vertex is 360/sides degrees; the crease angle is 35
};

// The turn per corner is 90, 45, 36, 30 and 5.625 degrees. Only the last two are below 35, so only
// they are marked smooth.
const CreaseCase kCreaseCases[] = {
    {"Square", 4, false},
    {"Octagon", 8, false},
    {"Decagon", 10, false},
    {"Dodecagon", 12, true},
    {"SixtyFourGon", 64, true},
};

void PrintTo(const CreaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class WallNormals : public ::testing::TestWithParam<CreaseCase> {};

TEST_P(WallNormals, SmoothAlongCurvesHardAtCorners)
{
    const CreaseCase& c = GetParam();
    ContourSet outline;
    addPolygon(outline, c.sides, 1.0);
    MeshExtruder extruder;
    const TextMesh mesh = extruder.extrude(outline, 0.5, MeshExtruder::Placement::AsGiven);
    ASSERT_TRUE(isClosedManifold(mesh));
    ASSERT_TRUE(normalsAgreeWithWinding(mesh));

    const std::vector<const MeshVertex*> walls = wallVertices(mesh);
    if (c.smooth) {
        // One front/back pair per corner, normal pointing straight out from the centre.
        EXPECT_EQ(walls.size(), 2u * c.sides);
        for (const MeshVertex* v : walls) {
            const QVector3D radial = QVector3D(v->position.x(), v->position.y(), 0.0f).normalized();
            EXPECT_GT(QVector3D::dotProduct(radial, v->normal), 0.99999f);
        }
    } else {
        // Two pairs per corner, each with the flat normal of its side.
        EXPECT_EQ(walls.size(), 4u * c.sides);
        // A side of a regular n-gon makes an angle of π/n with the radius to either of its
        // corners, so the dot product with the side's normal is cos(π/n). For the square, that is
        // cos 45° ≈ 0.7071.
        const double faceCos = std::cos(std::numbers::pi / c.sides);
        for (const MeshVertex* v : walls) {
            const QVector3D radial = QVector3D(v->position.x(), v->position.y(), 0.0f).normalized();
            EXPECT_NEAR(QVector3D::dotProduct(radial, v->normal), faceCos, 1e-5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Polygons, WallNormals, ::testing::ValuesIn(kCreaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshExtruder, CentredPlacementMovesBoundsToOrigin)
{
    ContourSet outline;
    // The rectangle spans x 3..5 and y -1..0.5, so it is 2 wide and 1.5 high. With depth 0.2,
    // centring gives bounds of ±1, ±0.75 and ±0.1.
    addSquare(outline, 3.0, -1.0, 5.0, 0.5, Turn::Cw);
    MeshExtruder extruder;
    const TextMesh mesh = extruder.extrude(outline, 0.2, MeshExtruder::Placement::Centred);
    EXPECT_EQ(mesh.boundsMin, QVector3D(-1.0f, -0.75f, -0.1f));
    EXPECT_EQ(mesh.boundsMax, QVector3D(1.0f, 0.75f, 0.1f));
}

TEST(MeshExtruder, EmptyOrCancellingOutlinesGiveEmptyMesh)
{
    MeshExtruder extruder;
    // A contour set with no contours.
    EXPECT_TRUE(extruder.extrude(ContourSet{}, 0.3, MeshExtruder::Placement::Centred).empty());

    ContourSet cancelling;  // same square both ways round: winding zero everywhere
    addSquare(cancelling, 0, 0, 1, 1, Turn::Ccw);
    addSquare(cancelling, 0, 0, 1, 1, Turn::Cw);
    const TextMesh mesh = extruder.extrude(cancelling, 0.3, MeshExtruder::Placement::Centred);
    EXPECT_TRUE(mesh.empty());
    // Both the emptiness flag and the vertex list are checked.
    EXPECT_TRUE(mesh.vertices.empty());
}

}  // namespace
}  // namespace morvex::test
