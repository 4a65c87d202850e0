// The view as Qt programs place it: in layouts, scroll areas and MDI windows, several to a
// window, hidden and shown, moved to another window and deleted with a frame pending. Its
// frame always has the widget's own size in device pixels, and the widget paints it as is.

#include "widget/TextViewControl.h"
#include "support/DesignView.h"
#include "support/DisplayTests.h"
#include "support/ViewPixels.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace morvex {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);

using test::settle;

QSize devicePixels(const QWidget& widget)
{
    return (QSizeF(widget.size()) * widget.devicePixelRatioF()).toSize();
}

// What the widget shows on screen is its frame, pixel for pixel: never an old frame stretched.
void expectShowsItsOwnFrame(TextView& view)
{
    const QImage frame = view.renderedImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), devicePixels(view));
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), frame.size());
    EXPECT_TRUE(shown == frame);
    EXPECT_GT(test::coverage(frame, kSilver).count, 100);
}

class TextViewWidgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        TextView probe;
        MORVEX_REQUIRE_OPENGL(probe);
    }
};

TEST_F(TextViewWidgetTest, FollowsItsLayoutWhenTheWindowIsResized)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TextView;
    test::setUpDesignView(*view);
    layout->addWidget(view);
    layout->addWidget(new QLabel(QStringLiteral("below the view")));
    window.resize(420, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    expectShowsItsOwnFrame(*view);

    const QSize before = view->size();
    window.resize(260, 200);
    settle();
    EXPECT_LT(view->width(), before.width());
    expectShowsItsOwnFrame(*view);

    // A wider frame shows more around the same letters; the letters keep their height.
    const int lettersHigh = test::coverage(view->renderedImage(), kSilver).bounds.height();
    window.resize(520, 200);
    settle();
    expectShowsItsOwnFrame(*view);
    EXPECT_NEAR(test::coverage(view->renderedImage(), kSilver).bounds.height(), lettersHigh, 2);
}

TEST_F(TextViewWidgetTest, WorksInScrollAreasAndMdiWindows)
{
    QScrollArea scroll;
    auto* large = new TextView;
    test::setUpDesignView(*large);
    large->setMinimumSize(700, 500);
    scroll.setWidget(large);
    scroll.resize(300, 220);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    settle();
    EXPECT_GE(large->frameCount(), 1u);
    scroll.horizontalScrollBar()->setValue(200);
    settle();
    expectShowsItsOwnFrame(*large);

    QMdiArea mdi;
    auto* inMdi = new TextView;
    test::setUpDesignView(*inMdi);
    QMdiSubWindow* sub = mdi.addSubWindow(inMdi);
    mdi.resize(500, 400);
    mdi.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mdi));
    sub->resize(350, 300);
    settle();
    EXPECT_GE(inMdi->frameCount(), 1u);
    expectShowsItsOwnFrame(*inMdi);
}

TEST_F(TextViewWidgetTest, SeveralViewsInOneWindowDrawTheirOwnText)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TextView* views[3] = {new TextView, new TextView, new TextView};
    const QString texts[3] = {QStringLiteral("One"), QStringLiteral("Two lines\rhere"), QStringLiteral("III")};
    for (int i = 0; i < 3; ++i) {
        views[i]->setText(texts[i]);
        layout->addWidget(views[i]);
    }
    window.resize(320, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    for (TextView* view : views) {
        SCOPED_TRACE(view->text().toStdString());
        EXPECT_GE(view->frameCount(), 1u);
        expectShowsItsOwnFrame(*view);
    }
    EXPECT_NE(views[0]->triangleCount(), views[1]->triangleCount());
}

TEST_F(TextViewWidgetTest, HiddenShownAndMovedToAnotherWindowItKeepsDrawing)
{
    auto first = std::make_unique<QWidget>();
    first->resize(340, 300);
    auto* view = new TextView(first.get());
    test::setUpDesignView(*view);
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    settle();

    view->hide();
    view->setText(QStringLiteral("Hidden"));
    const std::uint64_t hiddenFrames = view->frameCount();
    settle();
    EXPECT_EQ(view->frameCount(), hiddenFrames); // nothing is drawn while hidden
    view->show();
    settle();
    EXPECT_EQ(view->frameCount(), hiddenFrames + 1);

    QWidget second;
    second.resize(400, 320);
    view->setParent(&second);
    view->show();
    first.reset(); // the old window goes; the view lives on in the new one
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    settle();
    const std::uint64_t moved = view->frameCount();
    view->setRotation(QVector3D(0, 30, 0));
    settle();
    EXPECT_EQ(view->frameCount(), moved + 1);
    expectShowsItsOwnFrame(*view);
}

TEST_F(TextViewWidgetTest, DeletingAViewWithAFramePendingIsSafe)
{
    QWidget window;
    window.resize(340, 300);
    QPointer<TextView> view = new TextView(&window);
    test::setUpDesignView(*view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    view->setText(QStringLiteral("pending"));
    view->setRotation(QVector3D(10, 20, 30)); // both wait for the next paint
    delete view.data();
    settle();
    EXPECT_TRUE(view.isNull());

    // And a view whose window goes first.
    auto other = std::make_unique<QWidget>();
    auto* orphan = new TextView(other.get());
    orphan->setText(QStringLiteral("gone"));
    other->show();
    other.reset();
    settle();
}

} // namespace
} // namespace morvex
