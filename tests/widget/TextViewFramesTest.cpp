// When the view draws: a frame only after a visible change, one frame for any number of
// changes before the next paint, none for a paint with nothing new; and stacking among
// sibling widgets through the host's PlaceAtBack.

#include "model/Errors.h"
#include "model/HostWrapper.h"
#include "RecordBuilder.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>
#include "support/DesignView.h"
#include "support/DisplayTests.h"
#include "widget/WidgetStacking.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace morvex {
namespace {

using test::settle;

class TextViewFramesTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::setUpDesignView(m_view);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        ASSERT_TRUE(m_view.hasOpenGL()) << m_view.openGLProblem().toStdString();
        settle();
    }

    TextView m_view;
};

std::function<void(TextView&)> set(Property property, Variant value)
{
    return [property, value](TextView& view) { viewControl(view).set(property, value); };
}

struct WriteRow {
    const char* name;
    std::function<void(TextView&)> write;
    std::uint64_t frames;
};

TEST_F(TextViewFramesTest, FramesFollowVisibleChangesOnly)
{
    ASSERT_GE(m_view.frameCount(), 1u);
    const WriteRow rows[] = {
        {"same position again", [](TextView& v) { viewControl(v).setProperty(dispid::PositionZ, Variant::real(-5.0)); }, 0},
        {"same angle as an integer", [](TextView& v) { viewControl(v).setProperty(dispid::AngleX, Variant::int16(0)); }, 0},
        {"same text", [](TextView& v) { viewControl(v).setProperty(dispid::Text, Variant::string(test::kDesignText)); }, 0},
        {"repaint with nothing new", [](TextView& v) { v.repaint(); }, 0},
        {"one angle", [](TextView& v) { viewControl(v).setProperty(dispid::AngleY, Variant::real(12.0)); }, 1},
        {"three writes before the paint",
         [](TextView& v) {
             viewControl(v).setProperty(dispid::AngleX, Variant::real(3.0));
             viewControl(v).setProperty(dispid::AngleZ, Variant::real(4.0));
             viewControl(v).setProperty(dispid::PositionZ, Variant::real(-6.0));
         },
         1},
        {"new text", [](TextView& v) { viewControl(v).setProperty(dispid::Text, Variant::string(u"Morvex")); }, 1},
        {"transparency", [](TextView& v) { viewControl(v).setProperty(dispid::Transparent, Variant::boolean(true)); }, 1},
        {"back colour behind transparent letters", set(Property::BackColor, Variant::uint32(0x123456)), 0},
        {"lighting off", set(Property::Lighting, Variant::boolean(false)), 1},
        {"light moved while lighting is off", set(Property::LightX, Variant::real(-20.0)), 0},
        {"highlight while lighting is off", set(Property::Specular, Variant::real(0.9)), 0},
        {"lighting on again", set(Property::Lighting, Variant::boolean(true)), 1},
        {"restore the design record (one line, opaque)", [](TextView& v) { viewControl(v).restore(test::designRecord().stream()); },
         1},
        {"restore the same record again", [](TextView& v) { viewControl(v).restore(test::designRecord().stream()); }, 0},
        {"restore a record cut short",
         [](TextView& v) {
             std::vector<std::uint8_t> cut = test::designRecord({{13, Variant::real(45.0)}}).stream();
             cut.resize(cut.size() - 3);
             EXPECT_THROW(viewControl(v).restore(cut), SavedStateError);
             EXPECT_EQ(viewControl(v).properties().number(Property::AngleY), 0.0); // as restored before
         },
         0},
        {"restore a record with a bad last value",
         [](TextView& v) {
             // Quality 0 is out of range: the angle before it must not be taken either.
             EXPECT_THROW(viewControl(v).restore(test::designRecord({{13, Variant::real(45.0)}, {23, Variant::int32(0)}}).stream()),
                          SavedStateError);
             EXPECT_EQ(viewControl(v).properties().number(Property::AngleY), 0.0); // as restored before
         },
         0},
    };
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t before = m_view.frameCount();
        row.write(m_view);
        settle();
        EXPECT_EQ(m_view.frameCount() - before, row.frames);
    }
}

TEST_F(TextViewFramesTest, MeshIsRebuiltOnlyForShapeChanges)
{
    const std::size_t twoLines = m_view.triangleCount();
    ASSERT_GT(twoLines, 0u);
    viewControl(m_view).setProperty(dispid::Text, Variant::string(u"Morvex"));
    EXPECT_EQ(m_view.triangleCount(), twoLines); // lazily: nothing happens before the next frame
    settle();
    const std::size_t oneLine = m_view.triangleCount();
    EXPECT_LT(oneLine, twoLines);
    viewControl(m_view).setProperty(dispid::AngleY, Variant::real(45.0));
    settle();
    EXPECT_EQ(m_view.triangleCount(), oneLine);
}

// Frames come back from the render thread and only what changed is painted again, over frames the
// view may have skipped: once the text stops, the screen must show exactly the frame of its last
// values, with nothing of the letters' earlier places left.
TEST_F(TextViewFramesTest, AfterMovingFastTheScreenShowsTheLastFrameExactly)
{
    TextView view;
    test::setUpDesignView(view);
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settle();
    // Changes faster than frames are drawn: shrinking, turning and moving, so old places stick out.
    for (int i = 1; i <= 60; ++i) {
        view.setRotation(QVector3D(0, 7.0f * i, 3.0f * i));
        view.setPosition(QVector3D(std::sin(i * 0.3f), std::cos(i * 0.2f) * 0.5f, -5.0f - 0.05f * i));
        QCoreApplication::processEvents();
    }
    settle();
    const QImage expected = view.renderedImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = view.screen()
                             ->grabWindow(view.winId(), 0, 0, view.width(), view.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// A picture taken of the view (QWidget::grab(), render()) right after a change shows the change,
// though the window may still show the frame before it while the new one is on its way.
TEST_F(TextViewFramesTest, GrabRightAfterAChangeShowsIt)
{
    const WriteRow rows[] = {
        {"moved", [](TextView& v) { v.setPosition(QVector3D(0.6f, -0.3f, -6.0f)); }, 0},
        {"turned", [](TextView& v) { v.setRotation(QVector3D(20.0f, 35.0f, 0.0f)); }, 0},
        {"text", [](TextView& v) { viewControl(v).setProperty(dispid::Text, Variant::string(u"Grab")); }, 0},
    };
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage before = m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        row.write(m_view);
        QCoreApplication::processEvents(); // the new frame is on its way
        const QImage grabbed = m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = m_view.renderedImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(grabbed.size(), expected.size());
        EXPECT_NE(grabbed, before);
        EXPECT_EQ(grabbed, expected);
        settle();
    }
}

TEST_F(TextViewFramesTest, IdleViewDrawsNothing)
{
    const std::uint64_t before = m_view.frameCount();
    QTest::qWait(200);
    EXPECT_EQ(m_view.frameCount(), before);
}

// A sibling created before the view lies beneath it until the host places the view at the back.
TEST(TextViewStackingTest, PlaceAtBackPutsTheViewBehindItsSiblings)
{
    QWidget parent;
    parent.resize(400, 320);
    auto* sibling = new QWidget(&parent);
    sibling->setGeometry(10, 10, 60, 40);
    sibling->setAutoFillBackground(true);
    QPalette palette = sibling->palette();
    palette.setColor(QPalette::Window, QColor(200, 0, 0));
    sibling->setPalette(palette);
    auto* view = new TextView(&parent);
    test::setUpDesignView(*view);
    HostWrapper host(viewControl(*view), widgetRestacker(*view));

    const QRgb red = qRgb(200, 0, 0);
    const QRgb silver = qRgb(192, 192, 192);
    EXPECT_EQ(parent.grab().toImage().pixel(30, 30), silver);
    const Variant back[] = {Variant::int16(1)};
    host.invoke(dispid::PlaceAtBack, back);
    EXPECT_EQ(parent.grab().toImage().pixel(30, 30), red);
    const Variant front[] = {Variant::int16(0)};
    host.invoke(dispid::PlaceAtBack, front);
    EXPECT_EQ(parent.grab().toImage().pixel(30, 30), silver);
    // Other ids pass through the wrapper to the view.
    host.setProperty(dispid::AngleZ, Variant::real(7.0));
    EXPECT_EQ(viewControl(*view).getProperty(dispid::AngleZ), Variant::real(7.0));
}

} // namespace
} // namespace morvex
