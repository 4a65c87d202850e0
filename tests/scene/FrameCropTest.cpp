// The frame arithmetic behind drawing only what shows: the model matrix's centring, which
// device pixels a paint needs, the off-centre frustum of a visible part, and which boxes the
// viewing volume holds.

#include "scene/FrameSettings.h"
#include "scene/VisiblePart.h"
#include "viewcore/ViewScene.h"

#include <gtest/gtest.h>

#include <QVector4D>

namespace morvex {
namespace {

// Where a point in em lands, in (fractional) pixels of the frame, top row first.
QPointF pixelOf(const FrameSettings& s, QVector3D em)
{
    const QVector4D clip = s.projection * s.modelView * QVector4D(em, 1.0f);
    return {(clip.x() / clip.w() + 1.0) * 0.5 * s.pixelSize.width(),
            (1.0 - clip.y() / clip.w()) * 0.5 * s.pixelSize.height()};
}

double depthOf(const FrameSettings& s, QVector3D em)
{
    const QVector4D clip = s.projection * s.modelView * QVector4D(em, 1.0f);
    return clip.z() / clip.w();
}

FrameSettings turnedFrame(QSize size)
{
    TextViewProperties p;
    p.set(Property::AngleY, Variant::real(35.0));
    p.set(Property::AngleX, Variant::real(-20.0));
    p.set(Property::PositionZ, Variant::real(-3.0));
    return makeFrameSettings(p, size, 1.0);
}

TEST(FrameCentringTest, TheCentreSitsAtThePositionWhateverTheTurn)
{
    TextViewProperties p;
    p.set(Property::PositionX, Variant::real(0.5));
    p.set(Property::PositionZ, Variant::real(-4.0));
    p.set(Property::AngleZ, Variant::real(70.0));
    p.set(Property::ScaleY, Variant::real(3.0));
    const QVector3D centre(2.5f, -0.75f, 0.0f);
    const QMatrix4x4 m = modelMatrix(p, centre);
    const QVector3D at = m.map(centre);
    EXPECT_NEAR(at.x(), 0.5f, 1e-5f);
    EXPECT_NEAR(at.y(), 0.0f, 1e-5f);
    EXPECT_NEAR(at.z(), -4.0f, 1e-5f);
    // The rest of the text keeps its shape about the centre: the same as a centred text.
    EXPECT_TRUE(qFuzzyCompare(m.map(centre + QVector3D(1, 1, 0)), modelMatrix(p).map(QVector3D(1, 1, 0))));
    // The default centre is the origin, as before.
    EXPECT_EQ(modelMatrix(p, {}), modelMatrix(p));
}

// The device pixels a paint needs: what shows, widened to what a paint covers beyond it,
// rounded out at fractional ratios and kept inside the widget and its frame.
TEST(VisibleFramePartTest, WhatShowsRoundedOutToDevicePixels)
{
    struct Row {
        const char* name;
        QRect shown;
        QRect exposed;
        QSize widget;
        QSize frame;
        double ratio;
        QRect expected;
    };
    const Row rows[] = {
        {"all of the widget shows", {0, 0, 313, 265}, {0, 0, 313, 265}, {313, 265}, {313, 265}, 1.0, {0, 0, 313, 265}},
        {"all of it, at a fractional ratio", {0, 0, 313, 265}, {10, 10, 5, 5}, {313, 265}, {391, 331}, 1.25,
         {0, 0, 391, 331}},
        {"a viewport, however little of it is exposed", {100, 50, 200, 100}, {120, 60, 10, 10}, {626, 530},
         {626, 530}, 1.0, {100, 50, 200, 100}},
        {"twice the pixels", {100, 50, 200, 100}, {100, 50, 200, 100}, {626, 530}, {1252, 1060}, 2.0,
         {200, 100, 400, 200}},
        // Logical pixels 3 and 4 cover device pixels 3.75 to 6.25.
        {"rounded out at 1.25", {3, 3, 2, 2}, {3, 3, 2, 2}, {10, 10}, {13, 13}, 1.25, QRect(QPoint(3, 3), QPoint(6, 6))},
        {"a paint beyond what shows", {0, 0, 100, 100}, {50, 50, 100, 100}, {626, 530}, {626, 530}, 1.0,
         {0, 0, 150, 150}},
        {"hidden and painted whole (grab)", QRect(), {0, 0, 313, 265}, {313, 265}, {313, 265}, 1.0, {0, 0, 313, 265}},
        {"hanging over the widget's corner", {-20, -20, 100, 100}, {0, 0, 10, 10}, {626, 530}, {626, 530}, 1.0,
         {0, 0, 80, 80}},
        {"at the far corner, kept inside the frame", {200, 100, 113, 165}, {200, 100, 113, 165}, {313, 265},
         {391, 331}, 1.25, QRect(QPoint(250, 125), QPoint(390, 330))},
        {"nothing shows and nothing is painted", QRect(), QRect(), {313, 265}, {313, 265}, 1.0, QRect()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(visibleFramePart(row.shown, row.exposed, row.widget, row.frame, row.ratio), row.expected);
    }
}

// Every pixel of a cropped frame shows what the same pixel of the whole frame shows.
TEST(FrameCropTest, CroppedFrameShowsTheSamePixelsShifted)
{
    const FrameSettings whole = turnedFrame({626, 530});
    struct Row {
        const char* name;
        QRect part;
    };
    const Row rows[] = {
        {"the whole frame", QRect(0, 0, 626, 530)},
        {"top-left quarter", QRect(0, 0, 313, 265)},
        {"a strip on the right", QRect(600, 0, 26, 530)},
        {"off-centre block", QRect(101, 77, 200, 150)},
        {"one pixel", QRect(300, 260, 1, 1)},
    };
    const QVector3D points[] = {{0, 0, 0}, {1.2f, 0.4f, 0.15f}, {-2.0f, -0.8f, -0.15f}, {3.0f, 2.0f, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FrameSettings part = cropFrame(whole, row.part);
        EXPECT_EQ(part.pixelSize, row.part.size());
        EXPECT_EQ(part.frameOrigin, row.part.topLeft());
        EXPECT_EQ(part.modelView, whole.modelView);
        for (const QVector3D& p : points) {
            const QPointF expected = pixelOf(whole, p) - QPointF(row.part.topLeft());
            const QPointF got = pixelOf(part, p);
            EXPECT_NEAR(got.x(), expected.x(), 2e-3 * whole.pixelSize.width());
            EXPECT_NEAR(got.y(), expected.y(), 2e-3 * whole.pixelSize.height());
            EXPECT_NEAR(depthOf(part, p), depthOf(whole, p), 1e-5); // the same depth test
        }
    }
}

TEST(FrameCropTest, PartsOutsideTheFrameAreClippedOrEmpty)
{
    const FrameSettings whole = turnedFrame({313, 265});
    const FrameSettings clipped = cropFrame(whole, QRect(300, -20, 100, 100));
    EXPECT_EQ(clipped.pixelSize, QSize(13, 80));
    EXPECT_EQ(clipped.frameOrigin, QPoint(300, 0));
    EXPECT_TRUE(cropFrame(whole, QRect(400, 0, 10, 10)).pixelSize.isEmpty());
    EXPECT_TRUE(cropFrame(whole, QRect()).pixelSize.isEmpty());
    // A crop of a crop keeps counting from the whole frame's corner.
    EXPECT_EQ(cropFrame(clipped, QRect(5, 5, 2, 2)).frameOrigin, QPoint(305, 5));
}

// Text bounds projected into a part are the whole frame's bounds moved and clipped: what the
// damaged-rectangle scheme redraws in a scrolled view.
TEST(FrameCropTest, ProjectedBoundsFollowTheCrop)
{
    const FrameSettings whole = turnedFrame({626, 530});
    const QVector3D lo(-2.0f, -0.6f, -0.15f), hi(2.0f, 0.6f, 0.15f);
    const QRect inWhole = projectedBounds(whole, lo, hi);
    ASSERT_FALSE(inWhole.isEmpty());
    const QRect part(250, 200, 313, 265);
    const QRect inPart = projectedBounds(cropFrame(whole, part), lo, hi);
    const QRect expected = inWhole.intersected(part).translated(-part.topLeft());
    EXPECT_LE(std::abs(inPart.left() - expected.left()), 1);
    EXPECT_LE(std::abs(inPart.top() - expected.top()), 1);
    EXPECT_LE(std::abs(inPart.right() - expected.right()), 1);
    EXPECT_LE(std::abs(inPart.bottom() - expected.bottom()), 1);
}

TEST(FrustumSideTest, BoxesInsideOutsideAndAcross)
{
    TextViewProperties p; // at depth -5, not turned; em 0.825 world units
    const FrameSettings whole = makeFrameSettings(p, {313, 265}, 1.0);
    const FrameSettings corner = cropFrame(whole, QRect(0, 0, 60, 60)); // top-left corner only
    const QMatrix4x4 toWhole = whole.projection * whole.modelView;
    const QMatrix4x4 toCorner = corner.projection * corner.modelView;
    struct Row {
        const char* name;
        QVector3D lo, hi;
        FrustumSide whole, corner;
    };
    const Row rows[] = {
        {"small box in the middle", {-0.2f, -0.2f, -0.1f}, {0.2f, 0.2f, 0.1f}, FrustumSide::Inside,
         FrustumSide::Outside},
        {"far to the right", {40, -0.2f, -0.1f}, {41, 0.2f, 0.1f}, FrustumSide::Outside, FrustumSide::Outside},
        {"across the left edge", {-9, -0.2f, -0.1f}, {-2, 0.2f, 0.1f}, FrustumSide::Partial, FrustumSide::Outside},
        {"in the top-left corner", {-2.3f, 1.6f, 0}, {-2.0f, 1.9f, 0}, FrustumSide::Inside, FrustumSide::Inside},
        {"behind the camera", {-1, -1, 8}, {1, 1, 9}, FrustumSide::Outside, FrustumSide::Outside},
        // Corners behind the camera fail no single side plane together with those in front, so
        // the test stays conservative: drawn, and clipped by GL.
        {"through the near plane", {-0.1f, -0.1f, 5}, {0.1f, 0.1f, 7}, FrustumSide::Partial, FrustumSide::Partial},
        {"beyond the far plane", {-1, -1, -200}, {1, 1, -199}, FrustumSide::Outside, FrustumSide::Outside},
        {"empty box", {1, 1, 1}, {0, 0, 0}, FrustumSide::Outside, FrustumSide::Outside},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(frustumSide(toWhole, row.lo, row.hi), row.whole);
        EXPECT_EQ(frustumSide(toCorner, row.lo, row.hi), row.corner);
    }
}

} // namespace
} // namespace morvex
