// Picking the character under a point: the ray-triangle test, the nearest of several placed
// meshes, and characterAt on the design's text turned, mirrored, flattened and put in
// perspective. No OpenGL: the ray is cast against the same placements the renderer draws.

#include "geometry/MeshPicking.h"
#include "resources/record/SavedStateRecord.h"
#include "scene/CharacterAt.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "viewcore/ViewScene.h"

#include <gtest/gtest.h>

#include <QVector4D>

#include <cmath>
#include <functional>
#include <optional>
#include <limits>

namespace morvex {
namespace {

TEST(IntersectTriangleTest, HitsMissesAndEdgeCases)
{
    const QVector3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Row {
        const char* name;
        Ray ray;
        std::optional<float> t;
    };
    const Row rows[] = {
        {"straight through the middle", {{0.25f, 0.25f, 2}, {0, 0, -1}, 10}, 2.0f},
        {"from behind, the triangle is two-sided", {{0.25f, 0.25f, -3}, {0, 0, 1}, 10}, 3.0f},
        {"slanted", {{0.25f, 0.25f + 1, 1}, {0, -1, -1}, 10}, 1.0f},
        {"outside the edge u + v = 1", {{0.6f, 0.6f, 1}, {0, 0, -1}, 10}, std::nullopt},
        {"outside beyond a", {{-0.1f, 0.2f, 1}, {0, 0, -1}, 10}, std::nullopt},
        {"along the plane", {{-1, 0.25f, 0}, {1, 0, 0}, 10}, std::nullopt},
        {"triangle behind the origin", {{0.25f, 0.25f, -1}, {0, 0, -1}, 10}, std::nullopt},
        {"triangle past tMax", {{0.25f, 0.25f, 5}, {0, 0, -1}, 4}, std::nullopt},
        {"direction scaled: t in its units", {{0.25f, 0.25f, 2}, {0, 0, -4}, 1}, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<float> t = intersectTriangle(row.ray, a, b, c);
        ASSERT_EQ(t.has_value(), row.t.has_value());
        if (t) {
            EXPECT_NEAR(*t, *row.t, 1e-5f);
        }
    }
    // A degenerate triangle is never hit.
    EXPECT_FALSE(intersectTriangle({{0, 0, 1}, {0, 0, -1}, 10}, a, a, b));
}

// A unit square (two triangles) at depth z, as its own mesh.
GlyphMeshPtr square(float z)
{
    auto mesh = std::make_shared<GlyphMesh>();
    for (const QVector3D p : {QVector3D(0, 0, z), QVector3D(1, 0, z), QVector3D(1, 1, z), QVector3D(0, 1, z)})
        mesh->mesh.vertices.push_back({p, {0, 0, 1}});
    mesh->mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh->mesh.faceIndexCount = 6;
    mesh->mesh.boundsMin = {0, 0, z};
    mesh->mesh.boundsMax = {1, 1, z};
    return mesh;
}

TEST(NearestPlacementHitTest, TheNearestOfOverlappingPlacementsWins)
{
    TextGeometry g;
    g.placements.push_back({square(-2.0f), 0.0, 0.0, 0, 1, nullptr, {}});  // far
    g.placements.push_back({square(0.0f), 0.5, 0.0, 1, 1, nullptr, {}});   // near, overlapping x 0.5..1
    g.placements.push_back({square(-1.0f), 3.0, 0.0, 2, 1, nullptr, {}});  // on its own
    const QMatrix4x4 identity;
    const auto pick = [&](float x, float y) {
        const std::optional<PlacementHit> hit = nearestPlacementHit(g, identity, {{x, y, 5}, {0, 0, -1}, 100});
        return hit ? static_cast<int>(hit->placement) : -1;
    };
    EXPECT_EQ(pick(0.25f, 0.5f), 0); // only the far one there
    EXPECT_EQ(pick(0.75f, 0.5f), 1); // both: the near one
    EXPECT_EQ(pick(1.25f, 0.5f), 1);
    EXPECT_EQ(pick(3.5f, 0.5f), 2);  // offsets count
    EXPECT_EQ(pick(2.0f, 0.5f), -1);
    EXPECT_EQ(pick(0.5f, 2.0f), -1);

    // Mapped by a matrix that flattens depth and mirrors x: still what is drawn there.
    QMatrix4x4 flat;
    flat.scale(-1.0f, 1.0f, 0.0f);
    const std::optional<PlacementHit> hit = nearestPlacementHit(g, flat, {{-3.5f, 0.5f, 5}, {0, 0, -1}, 100});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->placement, 2u);

    // Meshes that carry no bounds of their own are still found; bad indices are skipped.
    auto bare = std::make_shared<GlyphMesh>(*square(0.0f));
    bare->mesh.boundsMin = bare->mesh.boundsMax = QVector3D();
    bare->mesh.indices.insert(bare->mesh.indices.end(), {0, 1, 99});
    TextGeometry unbounded;
    unbounded.placements.push_back({bare, 7.0, 0.0, 4, 1, nullptr, {}});
    const std::optional<PlacementHit> found =
        nearestPlacementHit(unbounded, identity, {{7.5f, 0.5f, 5}, {0, 0, -1}, 100});
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->t, 5.0f, 1e-5f);
}

class CharacterAtTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_properties = test::designProperties();
        // Spaced so that no two letters touch and each is a placement of its own; letters that
        // touch are merged into one solid, which the cluster test below picks inside.
        m_properties.set(Property::LetterSpacing, Variant::real(0.12));
        m_geometry = test::placedGlyphs(m_properties);
        // "Morvex" and "ActiveX", where the face may join "ti" into one glyph.
        ASSERT_GE(m_geometry.placements.size(), 12u);
    }

    FrameSettings frame() const
    {
        return makeFrameSettings(m_properties, {test::kViewWidth, test::kViewHeight}, 1.0, m_geometry.centre());
    }

    // A point well inside a placement's front cap: the centroid of its largest triangle facing +Z.
    QVector3D frontPoint(const GlyphPlacement& p) const
    {
        const TextMesh& m = p.mesh->mesh;
        float bestArea = -1.0f;
        QVector3D best;
        for (std::size_t k = 0; k + 2 < m.faceIndexCount; k += 3) {
            const MeshVertex& a = m.vertices[m.indices[k]];
            if (a.normal.z() < 0.9f)
                continue;
            const QVector3D b = m.vertices[m.indices[k + 1]].position, c = m.vertices[m.indices[k + 2]].position;
            const float area = QVector3D::crossProduct(b - a.position, c - a.position).length();
            if (area > bestArea) {
                bestArea = area;
                best = (a.position + b + c) / 3.0f;
            }
        }
        return best + QVector3D(static_cast<float>(p.dx), static_cast<float>(p.dy), 0.0f);
    }

    static QPointF pixelOf(const FrameSettings& s, QVector3D em)
    {
        const QVector4D clip = s.projection * s.modelView * QVector4D(em, 1.0f);
        return {(clip.x() / clip.w() + 1.0) * 0.5 * s.pixelSize.width(),
                (1.0 - clip.y() / clip.w()) * 0.5 * s.pixelSize.height()};
    }

    TextViewProperties m_properties;
    TextGeometry m_geometry;
};

// Each letter's front, projected with the frame's own pose, picks that letter: the ray follows
// rotation, mirroring, flattening and perspective. Line breaks are not letters, so the second
// line starts at index 7.
TEST_F(CharacterAtTest, EachLettersFrontPicksThatLetter)
{
    struct Row {
        const char* name;
        std::function<void(TextViewProperties&)> pose;
    };
    const Row rows[] = {
        {"facing the camera", [](TextViewProperties&) {}},
        {"turned 40 degrees about Y", [](auto& p) { p.set(Property::AngleY, Variant::real(40)); }},
        {"tilted and rolled",
         [](auto& p) {
             p.set(Property::AngleX, Variant::real(-35));
             p.set(Property::AngleZ, Variant::real(25));
         }},
        {"close, in strong perspective", [](auto& p) { p.set(Property::PositionZ, Variant::real(-2.8)); }},
        {"mirrored", [](auto& p) { p.set(Property::ScaleX, Variant::real(-1)); }},
        {"flattened to no depth", [](auto& p) { p.set(Property::ScaleZ, Variant::real(0)); }},
        {"moved off-centre", [](auto& p) {
             p.set(Property::PositionX, Variant::real(0.7));
             p.set(Property::PositionY, Variant::real(-0.4));
         }},
    };
    const PlacementTree tree(m_geometry);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextViewProperties saved = m_properties;
        row.pose(m_properties);
        const FrameSettings s = frame();
        int checked = 0;
        for (const GlyphPlacement& p : m_geometry.placements) {
            const QPointF pixel = pixelOf(s, frontPoint(p));
            if (!QRectF(QPointF(0, 0), QSizeF(s.pixelSize)).contains(pixel))
                continue; // off screen at this pose
            ++checked;
            EXPECT_EQ(characterAt(m_geometry, s, pixel), p.firstCharacter)
                << "at " << pixel.x() << "," << pixel.y();
            EXPECT_EQ(characterAt(m_geometry, s, pixel, &tree), p.firstCharacter)
                << "with the placement tree, at " << pixel.x() << "," << pixel.y();
        }
        EXPECT_GE(checked, 8);
        m_properties = saved;
    }
    EXPECT_EQ(m_geometry.placements.front().firstCharacter, 0);
    EXPECT_EQ(m_geometry.placements[6].firstCharacter, 7); // 'A', after "Morvex" and CR
}

// Letters squeezed until they overlap are merged into one solid; a point on it still picks the
// letter drawn there, not the cluster's first.
TEST_F(CharacterAtTest, InsideAMergedClusterEachLetterPicksItself)
{
    m_properties.set(Property::Text, Variant::string(u"MW"));
    m_properties.set(Property::LetterSpacing, Variant::real(-0.25));
    m_geometry = test::placedGlyphs(m_properties);
    ASSERT_EQ(m_geometry.placements.size(), 1u);
    const GlyphPlacement& cluster = m_geometry.placements.front();
    ASSERT_TRUE(cluster.characters);
    ASSERT_EQ(cluster.characters->size(), 2u);

    const FrameSettings s = frame();
    const TextMesh& m = cluster.mesh->mesh;
    for (const ClusterCharacter& letter : *cluster.characters) {
        SCOPED_TRACE(letter.firstCharacter);
        // A front-cap point inside this letter's box and outside the other's.
        const ClusterCharacter& other = cluster.characters->at(letter.firstCharacter == 0 ? 1 : 0);
        std::optional<QVector3D> point;
        for (std::size_t k = 0; k + 2 < m.faceIndexCount && !point; k += 3) {
            if (m.vertices[m.indices[k]].normal.z() < 0.9f)
                continue;
            const QVector3D c = (m.vertices[m.indices[k]].position + m.vertices[m.indices[k + 1]].position +
                                 m.vertices[m.indices[k + 2]].position) / 3.0f;
            const auto inside = [&](const ClusterCharacter& b) {
                return c.x() >= b.minX && c.x() <= b.maxX && c.y() >= b.minY && c.y() <= b.maxY;
            };
            if (inside(letter) && !inside(other))
                point = c;
        }
        ASSERT_TRUE(point);
        const QVector3D placed = *point + QVector3D(static_cast<float>(cluster.dx), static_cast<float>(cluster.dy), 0);
        EXPECT_EQ(characterAt(m_geometry, s, pixelOf(s, placed)), letter.firstCharacter);
    }
}

// A text of a few thousand letters on many lines, turned and in perspective: the placement
// tree's answer is the one trying every placement gives, on a grid over the whole frame.
TEST_F(CharacterAtTest, ThePlacementTreePicksWhatTryingEveryPlacementPicks)
{
    QString text;
    for (int line = 0; line < 40; ++line) {
        text += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, again.").arg(line);
        text += QChar(u'\n');
    }
    m_properties.set(Property::Text, Variant::string(text.toStdU16String()));
    m_properties.set(Property::LetterSpacing, Variant::real(0));
    m_properties.set(Property::PositionZ, Variant::real(-40));
    m_properties.set(Property::AngleY, Variant::real(-25));
    m_properties.set(Property::AngleX, Variant::real(15));
    m_geometry = test::placedGlyphs(m_properties);
    const PlacementTree tree(m_geometry);
    ASSERT_GE(tree.levels().size(), 3u) << "too few placements to have a deep tree";
    const FrameSettings s = frame();
    int letters = 0;
    QPointF onALetter;
    for (double y = 0.5; y < s.pixelSize.height(); y += 3)
        for (double x = 0.5; x < s.pixelSize.width(); x += 3) {
            const int expected = characterAt(m_geometry, s, {x, y});
            letters += expected >= 0;
            if (expected >= 0)
                onALetter = {x, y};
            ASSERT_EQ(characterAt(m_geometry, s, {x, y}, &tree), expected) << "at " << x << "," << y;
        }
    EXPECT_GT(letters, 500);

    // A tree made for another geometry is not used.
    const PlacementTree other;
    EXPECT_EQ(characterAt(m_geometry, s, onALetter, &other), characterAt(m_geometry, s, onALetter));
}

TEST_F(CharacterAtTest, PointsWhereNoLetterIsDrawnPickNothing)
{
    const FrameSettings s = frame();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QPointF p : {QPointF(0.5, 0.5), QPointF(312.5, 264.5), QPointF(156.5, 2.5), QPointF(-10, 100),
                            QPointF(400, 100), QPointF(nan, 10), QPointF(1e300, -1e300)})
        EXPECT_EQ(characterAt(m_geometry, s, p), -1) << p.x() << "," << p.y();
    EXPECT_EQ(characterAt(TextGeometry{}, s, QPointF(156.5, 132.5)), -1);
    FrameSettings empty = s;
    empty.pixelSize = QSize();
    EXPECT_EQ(characterAt(m_geometry, empty, QPointF(156.5, 132.5)), -1);
}

// Seen edge-on the letters are thin slivers; seen from behind, the letter nearest the camera
// is picked, which is not the one whose front faces that pixel.
TEST_F(CharacterAtTest, FromBehindTheNearestSurfaceWins)
{
    m_properties.set(Property::AngleY, Variant::real(180));
    const FrameSettings s = frame();
    // 'M' is first on the page; from behind it shows on the right.
    const QPointF m = pixelOf(s, frontPoint(m_geometry.placements.front()));
    EXPECT_GT(m.x(), test::kViewWidth / 2.0);
    EXPECT_EQ(characterAt(m_geometry, s, m), 0);
}

} // namespace
} // namespace morvex
