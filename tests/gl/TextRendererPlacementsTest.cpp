// The renderer drawing glyph placements: the same picture as the one merged mesh, each glyph
// mesh uploaded once for every view, placements out of sight not drawn, visible parts that
// match the whole frame, two materials, and the context and cache that views share.
// Needs an X display. Set MORVEX_SAVE_FRAMES=DIR to keep the frames as PNG files.

#include "geometry/assembly/ParagraphCache.h"
#include "geometry/cache/GlyphMeshCache.h"
#include "gl/RenderContext.h"
#include "gl/TextRenderer.h"
#include "resources/record/SavedStateRecord.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "support/ViewMeshes.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace morvex {
namespace {

using gl::RenderContext;
using gl::TextRenderer;

const QRgb kSilver = qRgb(192, 192, 192);
// Frames drawn apart may differ this much in a channel where edges fall differently.
constexpr int kTolerance = 40;

std::size_t distinctMeshes(const TextGeometry& g)
{
    std::set<const GlyphMesh*> meshes;
    for (const GlyphPlacement& p : g.placements)
        meshes.insert(p.mesh.get());
    return meshes.size();
}

class TextRendererPlacementsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_properties = test::designProperties();
        m_geometry = test::placedGlyphs(m_properties);
        ASSERT_FALSE(m_geometry.empty());
    }

    FrameSettings frame(QSize size = {test::kViewWidth, test::kViewHeight}) const
    {
        return makeFrameSettings(m_properties, size, 1.0, m_geometry.centre());
    }

    TextViewProperties m_properties;
    TextGeometry m_geometry;
};

TEST_F(TextRendererPlacementsTest, PlacementsDrawTheMergedMeshsPicture)
{
    struct Row {
        const char* name;
        std::function<void(TextViewProperties&)> pose;
    };
    const Row rows[] = {
        {"at rest", [](TextViewProperties&) {}},
        {"turned", [](auto& p) {
             p.set(Property::AngleY, Variant::real(35));
             p.set(Property::AngleX, Variant::real(-20));
         }},
        {"close and moved", [](auto& p) {
             p.set(Property::PositionZ, Variant::real(-2.5));
             p.set(Property::PositionX, Variant::real(0.6));
         }},
    };
    TextRenderer merged;
    merged.setMesh(buildViewMesh(m_properties));
    TextRenderer placed;
    placed.setGeometry(m_geometry, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.pose(m_properties);
        QImage a, b;
        merged.render(makeFrameSettings(m_properties, {test::kViewWidth, test::kViewHeight}, 1.0), a);
        placed.render(frame(), b);
        test::saveFrame(a, QStringLiteral("merged-%1").arg(QLatin1String(row.name)));
        test::saveFrame(b, QStringLiteral("placed-%1").arg(QLatin1String(row.name)));
        const test::Coverage letters = test::coverage(a, kSilver);
        ASSERT_GT(letters.count, 2000);
        // Only antialiased edges may differ: the meshes are the same up to the grid.
        EXPECT_LT(test::differingPixels(a, b, kTolerance), letters.count / 100);
    }
}

TEST_F(TextRendererPlacementsTest, ViewsShareOneContextThatGoesWithTheLast)
{
    EXPECT_FALSE(RenderContext::exists());
    {
        auto first = std::make_unique<TextRenderer>();
        TextRenderer second;
        EXPECT_EQ(&first->context(), &second.context());
        EXPECT_TRUE(RenderContext::exists());
        first.reset();
        EXPECT_TRUE(RenderContext::exists());
        QImage image;
        second.setGeometry(m_geometry, 1);
        second.render(frame(), image); // still draws after the first view went
        EXPECT_GT(test::coverage(image, kSilver).count, 2000);
    }
    EXPECT_FALSE(RenderContext::exists());
}

TEST_F(TextRendererPlacementsTest, EachGlyphMeshIsUploadedOnceForAllViews)
{
    TextRenderer first;
    first.setGeometry(m_geometry, 1);
    QImage image;
    first.render(frame(), image);
    EXPECT_EQ(first.lastFrameStats().meshUploads, distinctMeshes(m_geometry));
    EXPECT_LT(distinctMeshes(m_geometry), m_geometry.placements.size()); // 'v' and 'e' repeat
    EXPECT_EQ(first.lastFrameStats().drawnPlacements, m_geometry.placements.size());
    EXPECT_EQ(first.lastFrameStats().drawCalls, distinctMeshes(m_geometry)); // instanced
    EXPECT_EQ(first.triangleCount(), m_geometry.triangleCount());

    m_properties.set(Property::AngleY, Variant::real(20));
    first.render(frame(), image);
    EXPECT_EQ(first.lastFrameStats().meshUploads, 0u);

    TextRenderer second;
    second.setGeometry(m_geometry, 7);
    QImage other;
    second.render(frame(), other);
    EXPECT_EQ(second.lastFrameStats().meshUploads, 0u);

    // An edit that changes one glyph uploads that glyph alone.
    TextGeometry edited = m_geometry;
    edited.placements.back().mesh = std::make_shared<GlyphMesh>(*edited.placements.back().mesh);
    first.setGeometry(edited, 2);
    first.render(frame(), image);
    EXPECT_EQ(first.lastFrameStats().meshUploads, 1u);

    // The same version again is the geometry already shown, whatever is passed.
    first.setGeometry(TextGeometry{}, 2);
    EXPECT_EQ(first.triangleCount(), edited.triangleCount());
}

TEST_F(TextRendererPlacementsTest, PlacementsOutOfSightAreNotDrawn)
{
    TextRenderer merged; // one placement: never culled while any of it shows
    merged.setMesh(buildViewMesh(m_properties));
    TextRenderer placed;
    placed.setGeometry(m_geometry, 1);
    struct Row {
        const char* name;
        double positionX;
        bool some, all;
    };
    const Row rows[] = {
        {"all in view", 0.0, true, true},
        {"half off the left edge", -2.2, true, false},
        {"half off the right edge", 2.2, true, false},
        {"wholly off to the right", 12.0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_properties.set(Property::PositionX, Variant::real(row.positionX));
        QImage a, b;
        merged.render(makeFrameSettings(m_properties, {test::kViewWidth, test::kViewHeight}, 1.0), a);
        placed.render(frame(), b);
        const std::size_t drawn = placed.lastFrameStats().drawnPlacements;
        EXPECT_EQ(drawn > 0, row.some);
        EXPECT_EQ(drawn == m_geometry.placements.size(), row.all);
        // What is skipped never shows: the frame is the one drawn with everything.
        EXPECT_LT(test::differingPixels(a, b, kTolerance), 60);
        if (!row.some) {
            EXPECT_EQ(placed.lastFrameStats().drawCalls, 0u);
            EXPECT_EQ(test::coverage(b, kSilver).count, 0);
        }
    }
}

// A view larger than its scroll area draws only the part that shows; every part matches the
// same pixels of the whole frame, the background picture included, and a run of poses and
// scroll positions leaves exactly what a fresh renderer draws for the last of them (the
// framebuffer is shared, so this also shows one view's pixels never leak into another's).
TEST_F(TextRendererPlacementsTest, VisiblePartsMatchTheWholeFrame)
{
    auto picture = std::make_shared<PictureObject>();
    picture->width = 64;
    picture->height = 48;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            picture->pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 |
                                      static_cast<std::uint32_t>(y * 5) << 8 | 0x30u);
    m_properties.set(Property::Picture, Variant::object(picture));
    m_properties.set(Property::PositionZ, Variant::real(-3.0));
    const QSize big(700, 560);

    TextRenderer moving;
    moving.setGeometry(m_geometry, 1);
    moving.setPicture(picturePixels(picture.get()));
    struct Step {
        const char* name;
        double angleY;
        QRect part;
    };
    const Step steps[] = {
        {"top-left, over the picture", 0, QRect(10, 10, 313, 265)},
        {"turned", 25, QRect(10, 10, 313, 265)},
        {"scrolled to the middle", 25, QRect(190, 150, 313, 265)},
        {"turned back", -10, QRect(190, 150, 313, 265)},
        {"scrolled to the bottom right", -10, QRect(387, 295, 313, 265)},
        {"a narrower viewport", 40, QRect(300, 200, 200, 265)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_properties.set(Property::AngleY, Variant::real(step.angleY));
        const FrameSettings settings = frame(big);
        QImage part;
        moving.render(settings, part, step.part);
        ASSERT_EQ(part.size(), step.part.size());

        TextRenderer fresh;
        fresh.setGeometry(m_geometry, 1);
        fresh.setPicture(picturePixels(picture.get()));
        QImage whole, freshPart;
        fresh.render(settings, whole);
        fresh.render(settings, freshPart, step.part);
        test::saveFrame(part, QStringLiteral("part-%1").arg(QLatin1String(step.name)));
        EXPECT_EQ(part, freshPart);
        EXPECT_LT(test::differingPixels(part, whole.copy(step.part), kTolerance), 30);
        EXPECT_LE(moving.lastFrameStats().drawnPlacements, m_geometry.placements.size());
    }
    // The picture lands where it does in the whole frame (the text far away, clear of it).
    m_properties.set(Property::PositionZ, Variant::real(-12.0));
    QImage topLeft;
    moving.render(frame(big), topLeft, QRect(10, 10, 100, 100));
    EXPECT_EQ(topLeft.pixel(5, 7), picture->pixels[17 * 64 + 15]);
    EXPECT_EQ(topLeft.pixel(60, 60), kSilver);

    // The same pixels at twice the device pixel ratio (a window moved to a denser screen at half
    // the size): the picture is drawn twice as large, so the whole frame is drawn again, not only
    // where the text is.
    QImage moved;
    moving.render(frame(big), moved);
    const FrameSettings denser = makeFrameSettings(m_properties, big / 2, 2.0, m_geometry.centre());
    moving.render(denser, moved);
    TextRenderer denserFresh;
    denserFresh.setGeometry(m_geometry, 1);
    denserFresh.setPicture(picturePixels(picture.get()));
    QImage expected;
    denserFresh.render(denser, expected);
    EXPECT_EQ(moved, expected);

    // Only some letters show in a small part, and nothing at all in an empty one.
    moving.render(frame(big), topLeft, QRect(0, 0, 120, 560));
    EXPECT_LT(moving.lastFrameStats().drawnPlacements, m_geometry.placements.size());
    QImage none(10, 10, QImage::Format_ARGB32_Premultiplied);
    moving.render(frame(big), none, QRect(800, 0, 50, 50));
    EXPECT_TRUE(none.isNull());
}

TEST_F(TextRendererPlacementsTest, CapsAndSidesTakeTheirOwnColours)
{
    m_properties.set(Property::Lighting, Variant::boolean(false));
    m_properties.set(Property::AngleY, Variant::real(55));
    TextRenderer renderer;
    renderer.setGeometry(m_geometry, 1);
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
    struct Row {
        const char* name;
        QVector3D side;
        bool redSides;
    };
    for (const Row& row : {Row{"one material", {0, 0, 1}, false}, Row{"red sides", {1, 0, 0}, true}}) {
        SCOPED_TRACE(row.name);
        FrameSettings s = frame();
        s.sideColor = row.side;
        QImage image;
        renderer.render(s, image);
        test::saveFrame(image, QStringLiteral("sides-%1").arg(QLatin1String(row.name)));
        const test::Coverage c = test::coverage(image, kSilver);
        const auto blues = std::count(c.colors.begin(), c.colors.end(), blue);
        const auto reds = std::count(c.colors.begin(), c.colors.end(), red);
        EXPECT_GT(blues, 1000);
        EXPECT_EQ(reds > 300, row.redSides) << reds;
        if (!row.redSides) {
            EXPECT_EQ(reds, 0);
        }
    }
}

TEST_F(TextRendererPlacementsTest, MeshCacheStaysWithinItsBudget)
{
    TextRenderer renderer;
    gl::GpuMeshCache& cache = renderer.context().meshes();
    const std::size_t budget = cache.budget();
    cache.setBudget(0); // keep only what the frame being drawn uses
    QImage image;
    renderer.setGeometry(m_geometry, 1);
    renderer.render(frame(), image);
    EXPECT_EQ(cache.residentCount(), distinctMeshes(m_geometry));

    m_properties.set(Property::Text, Variant::string(u"Qz"));
    TextGeometry other = test::placedGlyphs(m_properties);
    renderer.setGeometry(other, 2);
    renderer.render(frame(), image);
    EXPECT_EQ(cache.residentCount(), distinctMeshes(other));
    cache.setBudget(budget);

    // Meshes nobody holds any more are dropped even within budget.
    renderer.setGeometry(m_geometry, 3);
    renderer.render(frame(), image);
    const std::size_t withBoth = cache.residentCount();
    EXPECT_EQ(withBoth, distinctMeshes(m_geometry) + distinctMeshes(other));
    other = TextGeometry{};
    GlyphMeshCache::shared().clear(); // the builder's own caches hold them too
    ParagraphCache::shared().clear();
    renderer.render(frame(), image);
    EXPECT_EQ(cache.residentCount(), distinctMeshes(m_geometry));
}

} // namespace
} // namespace morvex
