#include "scene/FitToFrame.h"
#include "scene/FrameSettings.h"
#include "viewcore/ViewScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvex {
namespace {

QVector3D apply(const QMatrix4x4& m, QVector3D p)
{
    return m.map(p);
}

void expectNear(QVector3D actual, QVector3D expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

TEST(FrameSettingsTest, ColoursAreStoredBlueGreenRed)
{
    expectNear(colorFromBgr(0x00FF0000), {0, 0, 1});
    expectNear(colorFromBgr(0x000080FF), {1, 128.0f / 255.0f, 0});
    TextViewProperties defaults;
    const FrameSettings s = makeFrameSettings(defaults, {313, 265}, 1.0);
    expectNear(s.foreColor, {0, 0, 1});                       // the default letters are blue
    expectNear(s.backColor, QVector3D(192, 192, 192) / 255.0f); // on silver
}

TEST(FrameSettingsTest, HugeAnglesKeepTheirFractionOfATurn)
{
    for (const Property angle : {Property::AngleX, Property::AngleY, Property::AngleZ}) {
        SCOPED_TRACE(std::string(propertyInfo(angle).name));
        TextViewProperties small, huge;
        small.set(angle, Variant::real(5.1));
        huge.set(angle, Variant::real(5.1 + 360.0 * 1e6));
        EXPECT_EQ(modelMatrix(small), modelMatrix(huge));
        TextViewProperties none;
        EXPECT_NE(modelMatrix(small), modelMatrix(none)); // 5.1 degrees does turn the text
    }
    EXPECT_FLOAT_EQ(reducedDegrees(-725.5), -5.5f);
}

// The model is translate * rotZ * rotY * rotX * scale * em: a point is scaled first, turned
// about X, then Y, then Z, then moved.
TEST(FrameSettingsTest, ModelTransformOrder)
{
    TextViewProperties p;
    p.set(Property::PositionX, Variant::real(1.0));
    p.set(Property::PositionY, Variant::real(2.0));
    p.set(Property::PositionZ, Variant::real(-4.0));
    p.set(Property::ScaleX, Variant::real(2.0));
    p.set(Property::AngleX, Variant::real(90.0));
    p.set(Property::AngleY, Variant::real(90.0));
    const float em = 0.825f; // 8.25 pt
    // (1, 0, 0) em -> scale (2em, 0, 0) -> X turn keeps it -> Y turn to (0, 0, -2em) -> moved.
    expectNear(apply(modelMatrix(p), {1, 0, 0}), {1, 2, -4 - 2 * em});
    // (0, 1, 0) em -> (0, em, 0) -> X turn to (0, 0, em) -> Y turn to (em, 0, 0) -> moved.
    expectNear(apply(modelMatrix(p), {0, 1, 0}), {1 + em, 2, -4});
}

TEST(FrameSettingsTest, EmHeightFollowsThePointSize)
{
    TextViewProperties p;
    p.set(Property::PositionZ, Variant::real(0.0));
    expectNear(apply(modelMatrix(p), {0, 1, 0}), {0, 0.825f, 0});
    auto font = std::make_shared<FontObject>(p.font());
    font->sizeTenThousandths = 200000; // 20 pt
    p.set(Property::Font, Variant::object(font));
    expectNear(apply(modelMatrix(p), {0, 1, 0}), {0, 2.0f, 0});
}

TEST(FrameSettingsTest, MirroringIsDetectedSoFrontFacesStayFront)
{
    struct Row {
        const char* name;
        double scaleX, scaleY, scaleZ;
        bool mirrored;
    };
    const Row rows[] = {
        {"plain", 1, 1, 1, false},        {"mirror x", -1, 1, 1, true}, {"mirror x and y", -1, -1, 1, false},
        {"mirror z", 1, 1, -0.5, true},   {"flat", 1, 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextViewProperties p;
        p.set(Property::ScaleX, Variant::real(row.scaleX));
        p.set(Property::ScaleY, Variant::real(row.scaleY));
        p.set(Property::ScaleZ, Variant::real(row.scaleZ));
        p.set(Property::AngleY, Variant::real(30));
        EXPECT_EQ(makeFrameSettings(p, {313, 265}, 1.0).mirrored, row.mirrored);
    }
}

TEST(FrameSettingsTest, NormalMatrixKeepsNormalsPerpendicularUnderUnevenScale)
{
    TextViewProperties p;
    p.set(Property::ScaleX, Variant::real(3.0));
    p.set(Property::AngleZ, Variant::real(40.0));
    const FrameSettings s = makeFrameSettings(p, {313, 265}, 1.0);
    // A slanted face of the mesh: tangent t, normal n.
    const QVector3D t = QVector3D(1, 1, 0).normalized();
    const QVector3D n = QVector3D(1, -1, 0).normalized();
    const QVector3D mappedT = s.modelView.mapVector(t);
    const QMatrix3x3& m = s.normalMatrix;
    const QVector3D mappedN(m(0, 0) * n.x() + m(0, 1) * n.y() + m(0, 2) * n.z(),
                            m(1, 0) * n.x() + m(1, 1) * n.y() + m(1, 2) * n.z(),
                            m(2, 0) * n.x() + m(2, 1) * n.y() + m(2, 2) * n.z());
    EXPECT_NEAR(QVector3D::dotProduct(mappedT, mappedN), 0.0f, 1e-5f);
}

TEST(FrameSettingsTest, CameraKeepsNearTextAndFollowsTheAspect)
{
    TextViewProperties p;
    const FrameSettings s = makeFrameSettings(p, {313, 265}, 2.0);
    EXPECT_EQ(s.pixelSize, QSize(626, 530));
    // A point at depth -0.7 (text moved close) lies between the near and far planes.
    const QVector4D clip = s.projection.map(QVector4D(0, 0, -0.7f, 1));
    EXPECT_LT(std::abs(clip.z() / clip.w()), 1.0f);
    // Square pixels: a unit square at the same depth spans width/height in the ratio 1:1 in pixels.
    const QVector4D right = s.projection.map(QVector4D(1, 0, -5, 1));
    const QVector4D up = s.projection.map(QVector4D(0, 1, -5, 1));
    EXPECT_NEAR(right.x() / right.w() * 313, up.y() / up.w() * 265, 1e-3);
}

// With fit on, the text's box as drawn (its eight corners projected) spans the fitted share of
// the frame's width or height, and stays within it on the other axis; whether long and thin,
// tall, tiny or huge, turned, or off-centre. Fit off, or nothing to fit, leaves the frame as it is.
TEST(FrameSettingsTest, FitScalesTheTextToFillTheFrame)
{
    const auto extentInNdc = [](const FrameSettings& s, const TextBox& box) {
        float x = 0.0f, y = 0.0f;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D p(corner & 1 ? box.max.x() : box.min.x(), corner & 2 ? box.max.y() : box.min.y(),
                              corner & 4 ? box.max.z() : box.min.z());
            const QVector4D clip = s.projection * s.modelView * QVector4D(p, 1.0f);
            x = std::max(x, std::abs(clip.x() / clip.w()));
            y = std::max(y, std::abs(clip.y() / clip.w()));
        }
        return std::pair(x, y);
    };
    struct Row {
        const char* name;
        TextBox box;
        double angleY;
        QVector3D position;
    };
    const Row rows[] = {
        {"a long line", {{0, -0.2f, 0}, {400, 0.8f, 0.3f}}, 0, {0, 0, -5}},
        {"a tall column", {{0, -300, 0}, {2, 1, 0.3f}}, 0, {0, 0, -5}},
        {"a tiny word, grown", {{0, 0, 0}, {0.01f, 0.005f, 0.001f}}, 0, {0, 0, -5}},
        {"turned", {{0, -0.2f, 0}, {60, 0.8f, 0.3f}}, 50, {0, 0, -5}},
        {"off-centre", {{0, -0.2f, 0}, {60, 0.8f, 0.3f}}, 0, {0.5f, 0.3f, -4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SceneState scene;
        scene.angleY = row.angleY;
        scene.position = row.position;
        const QVector3D centre = (row.box.min + row.box.max) / 2.0f;
        const FrameSettings unfitted = makeFrameSettings(scene, {313, 265}, 1.0, centre, row.box);
        scene.fit = true;
        const FrameSettings fitted = makeFrameSettings(scene, {313, 265}, 1.0, centre, row.box);
        const auto [x, y] = extentInNdc(fitted, row.box);
        // Measured from the frame's middle, an off-centre text reaches the limit on one side.
        const QVector4D middle = fitted.projection * QVector4D(row.position, 1.0f);
        const float shiftX = std::abs(middle.x() / middle.w()), shiftY = std::abs(middle.y() / middle.w());
        EXPECT_LE(x, kFitShare + 1e-3f);
        EXPECT_LE(y, kFitShare + 1e-3f);
        EXPECT_GE(std::max(x, y), kFitShare - 0.01f - std::max(shiftX, shiftY));
        // The text stays where it was put: its centre still maps to its position.
        expectNear(fitted.modelView.map(centre), row.position, 1e-3f);
        EXPECT_NE(fitted.modelView, unfitted.modelView);
    }

    SceneState scene;
    scene.fit = true;
    const FrameSettings plain = makeFrameSettings(SceneState(), {313, 265}, 1.0);
    EXPECT_EQ(makeFrameSettings(scene, {313, 265}, 1.0).modelView, plain.modelView) << "an empty box: nothing to fit";
    scene.position = QVector3D(0, 0, 1); // behind the camera: nothing can fit
    SceneState behind = scene;
    behind.fit = false;
    EXPECT_EQ(makeFrameSettings(scene, {313, 265}, 1.0, {}, {{0, 0, 0}, {1, 1, 1}}).modelView,
              makeFrameSettings(behind, {313, 265}, 1.0).modelView);
}

TEST(FrameSettingsTest, PictureIsDrawnOnlyBehindOpaqueText)
{
    auto picture = std::make_shared<PictureObject>();
    picture->width = 1;
    picture->height = 1;
    picture->pixels = {0xFF00FF00u};
    TextViewProperties p;
    EXPECT_FALSE(makeFrameSettings(p, {313, 265}, 1.0).drawPicture);
    p.set(Property::Picture, Variant::object(picture));
    EXPECT_TRUE(makeFrameSettings(p, {313, 265}, 1.0).drawPicture);
    p.set(Property::Transparent, Variant::boolean(true));
    EXPECT_FALSE(makeFrameSettings(p, {313, 265}, 1.0).drawPicture);
}

} // namespace
} // namespace morvex

namespace morvex {
namespace {

TEST(ProjectedBounds, CoversTheProjectedBoxAndFallsBackToTheWholeFrame)
{
    TextViewProperties properties;
    FrameSettings s = makeFrameSettings(properties, QSize(313, 265), 1.0);
    const QRect whole(0, 0, 313, 265);

    // A small box straight ahead lands in the middle, well inside the frame.
    const QRect middle = projectedBounds(s, QVector3D(-0.1f, -0.1f, 0.0f), QVector3D(0.1f, 0.1f, 0.0f));
    EXPECT_TRUE(whole.contains(middle));
    EXPECT_TRUE(middle.contains(QPoint(156, 132)));
    EXPECT_LT(middle.width(), 40);

    // Empty boxes cover nothing; a box reaching behind the camera covers everything.
    EXPECT_TRUE(projectedBounds(s, QVector3D(1, 1, 1), QVector3D(0, 0, 0)).isEmpty());
    properties.set(Property::PositionZ, Variant::real(-0.01));
    s = makeFrameSettings(properties, QSize(313, 265), 1.0);
    EXPECT_EQ(projectedBounds(s, QVector3D(-1, -1, -1), QVector3D(1, 1, 1)), whole);

    // A huge box in front of the camera is clipped to the frame, not overflowed.
    properties.set(Property::PositionZ, Variant::real(-1.0));
    s = makeFrameSettings(properties, QSize(313, 265), 1.0);
    EXPECT_EQ(projectedBounds(s, QVector3D(-1e6f, -1e6f, 0), QVector3D(1e6f, 1e6f, 0)), whole);
}

} // namespace
} // namespace morvex
