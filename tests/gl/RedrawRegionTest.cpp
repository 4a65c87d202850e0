// A frame redrawn over the one before, where only the text moved (the pixels its old and new
// place cover), is the frame a fresh renderer draws whole, pixel for pixel: whether that region
// is a small part of the frame or most of it, opaque, transparent or over a picture.
// Needs an X display. Set MORVEX_SAVE_FRAMES=DIR to keep the frames as PNG files.

#include "gl/RenderContext.h"
#include "gl/TextRenderer.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewScene.h"

#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace morvex {
namespace {

using gl::TextRenderer;

class RedrawRegionTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_properties = test::designProperties();
        m_geometry = test::placedGlyphs(m_properties);
        ASSERT_FALSE(m_geometry.empty());
        m_designZ = m_properties.number(Property::PositionZ);
        // A picture whose every pixel differs from its neighbours, half transparent in places:
        // a redraw that left the wrong background anywhere would show.
        const int w = 97, h = 61;
        m_pixels.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m_pixels[static_cast<std::size_t>(y) * w + x] =
                    qRgba((x * 37) & 255, (y * 53) & 255, ((x + y) * 11) & 255, (x + y) % 3 == 0 ? 128 : 255);
        m_picture = {w, h, m_pixels.data()};
    }

    TextViewProperties m_properties;
    TextGeometry m_geometry;
    double m_designZ = 0;
    std::vector<std::uint32_t> m_pixels;
    PicturePixels m_picture;
};

struct Row {
    const char* name;
    double angleY;
    double positionX;
};

// One sequence per look and distance: each frame after the first is drawn over the one before.
// Near, the text and its redraw region are most of the frame; far, a small part of it.
const Row kMoves[] = {
    {"at rest", 0, 0}, {"turned", 35, 0}, {"moved aside", 35, 0.8}, {"turned back", -20, 0.8}, {"at rest again", 0, 0},
};

constexpr double kFar = -10;

enum class Look { Opaque, Transparent, Picture };

struct Case {
    const char* name;
    Look look;
    QSize size;
    double back; // pushed back this far, the text is a small part of the frame
};

const Case kCases[] = {
    {"opaque, near", Look::Opaque, {test::kViewWidth, test::kViewHeight}, 0},
    {"opaque, far", Look::Opaque, {test::kViewWidth * 2, test::kViewHeight * 2}, kFar},
    {"transparent, near", Look::Transparent, {test::kViewWidth, test::kViewHeight}, 0},
    {"transparent, far", Look::Transparent, {test::kViewWidth * 2, test::kViewHeight * 2}, kFar},
    {"picture, near", Look::Picture, {test::kViewWidth, test::kViewHeight}, 0},
    {"picture, far", Look::Picture, {test::kViewWidth * 2, test::kViewHeight * 2}, kFar},
};

// The share of the frame a region covers.
double share(QRect region, QSize size)
{
    return double(region.width()) * region.height() / (double(size.width()) * size.height());
}

TEST_F(RedrawRegionTest, ARedrawnFrameIsTheFrameDrawnWhole)
{
    bool small = false, large = false; // the region was a small part of the frame, most of it
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_properties.set(Property::Transparent, Variant::boolean(c.look == Look::Transparent));
        m_properties.set(Property::PositionZ, Variant::real(m_designZ + c.back));
        TextRenderer redrawn;
        redrawn.setGeometry(m_geometry, 1);
        if (c.look == Look::Picture)
            redrawn.setPicture(m_picture);
        QImage image;
        for (const Row& move : kMoves) {
            SCOPED_TRACE(move.name);
            m_properties.set(Property::AngleY, Variant::real(move.angleY));
            m_properties.set(Property::PositionX, Variant::real(move.positionX));
            FrameSettings s = makeFrameSettings(m_properties, c.size, 1.0, m_geometry.centre());
            s.drawPicture = c.look == Look::Picture;
            redrawn.render(s, image);
            const QRect region = redrawn.lastFrameStats().region;

            TextRenderer fresh;
            fresh.setGeometry(m_geometry, 1);
            if (c.look == Look::Picture)
                fresh.setPicture(m_picture);
            QImage whole;
            fresh.render(s, whole);
            ASSERT_EQ(fresh.lastFrameStats().region, QRect(QPoint(0, 0), c.size));

            test::saveFrame(image, QStringLiteral("redraw-%1-%2").arg(QLatin1String(c.name), QLatin1String(move.name)));
            ASSERT_EQ(image.size(), whole.size());
            EXPECT_EQ(test::differingPixels(image, whole, 0), 0);
            if (region != QRect(QPoint(0, 0), c.size)) {
                small = small || share(region, c.size) < 0.2;
                large = large || share(region, c.size) > 0.3;
            }
        }
    }
    // Both ways of clearing a redrawn region were taken.
    EXPECT_TRUE(small);
    EXPECT_TRUE(large);
}

} // namespace
} // namespace morvex
