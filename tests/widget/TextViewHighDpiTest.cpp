// On a screen scaled by two (run with QT_SCALE_FACTOR=2) the view draws at device pixels:
// twice the pixels each way, the letters twice as wide as at ratio 1, painted unscaled.

#include "gl/TextRenderer.h"
#include "scene/FrameSettings.h"
#include "support/DesignView.h"
#include "support/ViewMeshes.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace morvex {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);

TEST(TextViewHighDpi, DrawsTwiceThePixelsAtRatioTwo)
{
    TextView view;
    test::setUpDesignView(view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.hasOpenGL()) << view.openGLProblem().toStdString();
    ASSERT_DOUBLE_EQ(view.devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
    QApplication::processEvents();

    const QImage frame = view.renderedImage();
    EXPECT_EQ(frame.size(), QSize(2 * test::kViewWidth, 2 * test::kViewHeight));
    EXPECT_DOUBLE_EQ(frame.devicePixelRatio(), 2.0);

    // The same properties drawn at ratio 1.
    const TextViewProperties& properties = viewControl(view).properties();
    gl::TextRenderer renderer;
    renderer.setMesh(buildViewMesh(properties));
    QImage single;
    renderer.render(makeFrameSettings(properties, view.size(), 1.0), single);
    ASSERT_EQ(single.size(), QSize(test::kViewWidth, test::kViewHeight));

    const test::Coverage sharp = test::coverage(frame, kSilver);
    const test::Coverage coarse = test::coverage(single, kSilver);
    ASSERT_GT(coarse.count, 1000);
    EXPECT_NEAR(double(sharp.bounds.width()) / coarse.bounds.width(), 2.0, 0.05);
    EXPECT_NEAR(double(sharp.count) / coarse.count, 4.0, 0.3);

    // On screen: the frame itself, not a ratio-1 frame scaled up.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), frame.size());
    EXPECT_TRUE(shown == frame.convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace morvex
