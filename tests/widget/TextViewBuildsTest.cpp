// Long texts build off the GUI thread and arrive whole, in one frame; stale builds are dropped;
// a text the builder refuses is kept and drawn as nothing; characters can be picked; and in a
// scroll area only the visible part of the widget is drawn. A paint of the window never waits
// for a text, wherever the view is hosted.

#include "geometry/layout/TextLayouter.h"
#include "support/DesignView.h"
#include "support/DisplayTests.h"
#include "support/ViewMeshes.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewText.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace morvex {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);

using test::settle;

// A text well past the length that is built in the background.
QString longText(QChar first, int lines = 40)
{
    QString text;
    for (int line = 0; line < lines; ++line) {
        text += first;
        text += QStringLiteral(" quick brown fox jumps over the lazy dog %1\r").arg(line);
    }
    return text;
}

std::size_t trianglesBuiltFor(const TextView& view)
{
    return buildViewGeometry(viewControl(view).properties()).triangleCount();
}

class TextViewBuildsTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::setUpDesignView(m_view);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        MORVEX_REQUIRE_OPENGL(m_view);
        settle();
        ASSERT_GT(m_view.triangleCount(), 0u);
    }

    TextView m_view;
};

TEST_F(TextViewBuildsTest, ALongTextArrivesWholeInOneFrame)
{
    const std::size_t designTriangles = m_view.triangleCount();
    const std::uint64_t before = m_view.frameCount();
    m_view.setText(longText(QLatin1Char('A')));
    settle(); // the paint starts the build and keeps the last frame
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.triangleCount() != designTriangles; }, 20000));
    settle();
    EXPECT_EQ(m_view.frameCount() - before, 1u) << "the finished build is drawn in exactly one frame";
    EXPECT_EQ(m_view.triangleCount(), trianglesBuiltFor(m_view));

    // Nothing more comes: the view is idle again.
    const std::uint64_t built = m_view.frameCount();
    QTest::qWait(150);
    EXPECT_EQ(m_view.frameCount(), built);
}

TEST_F(TextViewBuildsTest, RenderedImageWaitsForTheCurrentTextAndStaleBuildsAreDropped)
{
    m_view.setText(longText(QLatin1Char('A')));
    settle(); // starts building the first long text
    m_view.setText(longText(QLatin1Char('B'), 60));
    settle(); // the first build is stale now; the second starts
    const QImage frame = m_view.renderedImage();
    EXPECT_EQ(m_view.triangleCount(), trianglesBuiltFor(m_view));
    EXPECT_GT(test::coverage(frame, kSilver).count, 1000);

    // Whatever the pool still delivers is for builds that were dropped or taken over.
    const std::size_t triangles = m_view.triangleCount();
    const std::uint64_t frames = m_view.frameCount();
    QTest::qWait(300);
    settle();
    EXPECT_EQ(m_view.triangleCount(), triangles);
    EXPECT_EQ(m_view.frameCount(), frames);
}

// A paint of the window never waits for a text to build, wherever the view is: in a window, under
// a graphics effect (which paints it into a pixmap), or in a graphics scene. A picture taken of
// it (QWidget::grab()) does wait, and shows the text.
TEST(TextViewPaintsTest, APaintOfTheWindowNeverWaitsForTheText)
{
    enum class Host { Window, Effect, Scene };
    for (Host host : {Host::Window, Host::Effect, Host::Scene}) {
        SCOPED_TRACE(host == Host::Window ? "in a window" : host == Host::Effect ? "under an effect" : "in a scene");
        QWidget window;
        window.resize(340, 290);
        QGraphicsScene scene;
        auto* view = new TextView;
        test::setUpDesignView(*view);
        view->resize(313, 265);
        std::function<void()> paintNow;
        if (host == Host::Scene) {
            scene.addWidget(view);  // the proxy owns it
            auto* sceneView = new QGraphicsView(&scene, &window);
            sceneView->resize(window.size());
            paintNow = [sceneView] { sceneView->viewport()->repaint(); };
        } else {
            view->setParent(&window);
            if (host == Host::Effect)
                view->setGraphicsEffect(new QGraphicsOpacityEffect);
            paintNow = [view] { view->repaint(); };
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        MORVEX_REQUIRE_OPENGL(*view);
        const std::size_t designTriangles = view->triangleCount();
        ASSERT_GT(designTriangles, 0u);

        view->setText(longText(QLatin1Char('P'), 400));
        paintNow();
        // The build's outcome comes back through the event loop, which the paint did not run.
        EXPECT_EQ(view->triangleCount(), designTriangles) << "the paint waited for the text";
        if (host == Host::Window) {
            view->grab();
            EXPECT_EQ(view->triangleCount(), trianglesBuiltFor(*view)) << "the picture did not wait";
        }
        settle();
    }
}

TEST_F(TextViewBuildsTest, AViewDeletedWhileItBuildsDropsTheResult)
{
    QPointer<TextView> view = new TextView;
    view->resize(200, 150);
    view->setText(longText(QLatin1Char('C'), 400));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.data()));
    settle(); // the build runs on the pool now
    delete view.data();
    QTest::qWait(200);
    settle();
    EXPECT_TRUE(view.isNull());
}

TEST_F(TextViewBuildsTest, ATextLongerThanTheBuilderTakesIsKeptAndDrawsNothing)
{
    const QString huge(kMaxTextLength + 1, QLatin1Char('x'));
    m_view.setText(huge);
    EXPECT_EQ(m_view.text().size(), huge.size()) << "nothing of the text is lost";
    const QImage frame = m_view.renderedImage();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(test::coverage(frame, kSilver).count, 0);
    EXPECT_EQ(m_view.triangleCount(), 0u);

    // And the next text that fits draws again.
    m_view.setText(QStringLiteral("Fits"));
    EXPECT_GT(test::coverage(m_view.renderedImage(), kSilver).count, 500);
}

TEST_F(TextViewBuildsTest, CharacterAtNamesTheLetterUnderAPoint)
{
    const QImage frame = m_view.renderedImage();
    const test::Coverage covered = test::coverage(frame, kSilver);
    ASSERT_GT(covered.count, 1000);
    const double dpr = frame.devicePixelRatio();
    const auto logical = [dpr](int x, int y) { return QPoint(int(x / dpr), int(y / dpr)); };

    // The leftmost letter pixel of the upper half is the M, the rightmost of the lower half the
    // last X ("Morvex\rActiveX": index 13).
    const int middle = covered.bounds.center().y();
    QPoint left(frame.width(), 0), right(-1, 0);
    for (int y = covered.bounds.top(); y <= covered.bounds.bottom(); ++y)
        for (int x = covered.bounds.left(); x <= covered.bounds.right(); ++x) {
            if ((frame.pixel(x, y) | 0xFF000000u) == kSilver)
                continue;
            if (y < middle && x < left.x())
                left = QPoint(x + 1, y); // a pixel in, clear of the antialiased edge
            if (y > middle && x > right.x())
                right = QPoint(x - 1, y);
        }
    EXPECT_EQ(m_view.characterAt(logical(left.x(), left.y())), 0);
    EXPECT_EQ(m_view.characterAt(logical(right.x(), right.y())), 13);
    EXPECT_EQ(m_view.characterAt(QPoint(2, 2)), -1) << "a corner shows no letter";
    EXPECT_EQ(m_view.characterAt(QPoint(-5, 40)), -1) << "outside the view";
    EXPECT_EQ(m_view.characterAt(QPoint(m_view.width(), 40)), -1) << "outside the view";

    // The text as set, before any paint.
    m_view.setText(QStringLiteral("ActiveX\rMorvex"));
    EXPECT_EQ(m_view.characterAt(logical(left.x(), left.y())), 0);
}

// What a scroll area's viewport shows of a view, read from the screen.
QImage shownOnScreen(QScrollArea& scroll)
{
    QWidget* viewport = scroll.viewport();
    const QPoint origin = viewport->mapTo(scroll.window(), QPoint(0, 0));
    return scroll.screen()
        ->grabWindow(scroll.window()->winId(), origin.x(), origin.y(), viewport->width(), viewport->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(TextViewBuildsTest, InAScrollAreaOnlyTheVisiblePartIsDrawn)
{
    QScrollArea scroll;
    auto* view = new TextView;
    test::setUpDesignView(*view);
    view->setFixedSize(2400, 1800);
    scroll.setWidget(view);
    scroll.resize(420, 320);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    settle();
    const QSize viewport = scroll.viewport()->size() * view->devicePixelRatioF();
    ASSERT_GE(view->frameCount(), 1u);

    struct Row {
        const char* name;
        int x;
        int y;
    } const rows[] = {
        {"left edge of the upper line", 250, 480},
        {"middle of the lower line", 1000, 1000},
        {"back to the top left corner", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scroll.horizontalScrollBar()->setValue(row.x);
        scroll.verticalScrollBar()->setValue(row.y);
        settle();
        const QRect drawn = viewControl(*view).frameRect();
        EXPECT_LE(drawn.width(), viewport.width() + 2);
        EXPECT_LE(drawn.height(), viewport.height() + 2);
        const QRect expected(QPoint(row.x, row.y) * view->devicePixelRatioF(), viewport);
        EXPECT_TRUE(drawn.contains(expected)) << "drawn part misses what shows";

        // The screen shows the same pixels as the whole frame has there.
        const QImage shown = shownOnScreen(scroll);
        const QImage whole = view->renderedImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), scroll.viewport()->size());
        const QImage part = whole.copy(QRect(QPoint(row.x, row.y), shown.size()));
        test::saveFrame(shown, QStringLiteral("scroll-shown-%1-%2").arg(row.x).arg(row.y));
        test::saveFrame(part, QStringLiteral("scroll-whole-%1-%2").arg(row.x).arg(row.y));
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != part.pixel(x, y);
        EXPECT_LE(differing, shown.width() * shown.height() / 200);
        if (row.x != 0) {
            EXPECT_GT(test::coverage(shown, kSilver).count, 2000) << "no letters in view: a row that tests little";
        }
    }
}

} // namespace
} // namespace morvex
