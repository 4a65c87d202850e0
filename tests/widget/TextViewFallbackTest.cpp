// The view without OpenGL (forced off, on the offscreen platform): it says so in its
// rectangle, tells standard error once, and keeps answering property calls.

#include "widget/TextViewControl.h"

#include <morvex/TextView.h>
#include "support/DesignView.h"
#include "support/ViewPixels.h"
#include "model/Errors.h"
#include "gl/TextRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace morvex {
namespace {

class TextViewFallbackTest : public testing::Test {
protected:
    // The variable is set before the test body builds any view, and TearDown removes it so later
    // tests in the same process run with OpenGL again.
    void SetUp() override { qputenv(gl::TextRenderer::kDisableVariable, "1"); }
    void TearDown() override { qunsetenv(gl::TextRenderer::kDisableVariable); }
};

// Counts newline characters only, so one message ending in '\n' counts as one line, and text
// without a final newline counts one short.
int countLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(TextViewFallbackTest, PaintsAMessageWarnsOnceAndKeepsItsProperties)
{
    // Capture starts before the first view exists, so a warning from construction, setup or the
    // first paint is caught. The second grab and the second view then show the warning is not
    // repeated per paint or per view.
    testing::internal::CaptureStderr();
    TextView first;
    test::setUpDesignView(first);
    const QImage firstShot = first.grab().toImage();
    first.grab();
    TextView second;
    test::setUpDesignView(second);
    second.grab();
    const std::string errors = testing::internal::GetCapturedStderr();

    // Two views and three grabs must still give exactly one line on standard error.
    EXPECT_EQ(countLines(errors), 1) << errors;
    EXPECT_NE(errors.find("OpenGL"), std::string::npos) << errors;
    EXPECT_FALSE(first.hasOpenGL());
    EXPECT_FALSE(first.openGLProblem().isEmpty());
    EXPECT_TRUE(first.renderedImage().isNull());
    EXPECT_EQ(first.frameCount(), 0u);

    // Silver around the words, dark words near the middle.
    const QRgb silver = qRgb(192, 192, 192);
    // OR-ing in 0xFF000000 forces the alpha byte to opaque, so the comparison with the opaque qRgb
    // value ignores whatever alpha the grab carries.
    EXPECT_EQ(firstShot.pixel(20, 20) | 0xFF000000u, silver);
    // The copy starts 20 pixels in on both axes and is 273 × 225, so (136, 112) in it lies at
    // about its middle (273 / 2, 225 / 2). The message's dark words must cover more than 200
    // non-silver pixels whose bounds include that point.
    const test::Coverage words = test::coverage(firstShot.copy(20, 20, 273, 225), silver);
    EXPECT_GT(words.count, 200);
    EXPECT_TRUE(words.bounds.contains(QPoint(136, 112)));

    // Properties are unaffected by the missing renderer.
    viewControl(first).setProperty(dispid::AngleY, Variant::real(30.0));
    EXPECT_EQ(viewControl(first).getProperty(dispid::AngleY), Variant::real(30.0));
    viewControl(first).setProperty(dispid::Text, Variant::string(u"Hello"));
    EXPECT_EQ(viewControl(first).properties().text(), u"Hello");
    // An id 1000 past Text is not a member, and the write must throw rather than be ignored.
    EXPECT_THROW(viewControl(first).setProperty(dispid::Text + 1000, Variant::real(1)), MemberNotFoundError);
    first.grab();
    // A property write followed by a grab still draws no frame, since no renderer exists.
    EXPECT_EQ(first.frameCount(), 0u);
}

TEST_F(TextViewFallbackTest, TransparentViewLeavesTheParentAroundTheMessage)
{
    QWidget parent;
    parent.resize(test::kViewWidth, test::kViewHeight);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    parent.setPalette(palette);
    auto* view = new TextView(&parent);
    test::setUpDesignView(*view);
    // Written by Property row rather than by dispatch id. The parent's green must then show at
    // (20, 20), outside the message.
    viewControl(*view).set(Property::Transparent, Variant::boolean(true));
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 20) | 0xFF000000u, qRgb(10, 200, 30));
}

} // namespace
} // namespace morvex
