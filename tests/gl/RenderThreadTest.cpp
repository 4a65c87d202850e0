// The render thread that every view draws on: its frames are the renderer's frames pixel for
// pixel (through the pixel buffers, with only the changed region drawn), the newest request
// wins, it goes on while the application's thread is busy, and a channel closed with a frame
// under way neither calls back nor leaks. Needs an X display.

#include "gl/FrameChannel.h"
#include "gl/FrameNotice.h"
#include "gl/RenderThread.h"
#include "gl/TextRenderer.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "viewcore/ViewScene.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace morvex {
namespace {

using gl::FinishedFrame;
using gl::FrameChannel;
using gl::FrameRequest;
using gl::RenderThread;

class RenderThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_properties = test::designProperties();
        m_geometry = std::make_shared<const TextGeometry>(test::placedGlyphs(m_properties));
        ASSERT_FALSE(m_geometry->empty());
        m_thread = RenderThread::instance();
        ASSERT_TRUE(m_thread->threaded()) << "this platform cannot draw on another thread";
    }

    FrameRequest request(QSize size = {test::kViewWidth, test::kViewHeight}, QRect part = {}) const
    {
        FrameRequest r;
        r.settings = makeFrameSettings(m_properties, size, 1.0, m_geometry->centre());
        r.visibleRect = part.isNull() ? QRect(QPoint(0, 0), size) : part;
        r.geometry = m_geometry;
        r.geometryVersion = 1;
        r.pictureVersion = 1;
        return r;
    }

    // The same frame from a renderer on this thread, read back directly, drawn whole.
    QImage reference(const FrameRequest& r) const
    {
        gl::TextRenderer renderer(r.samples);
        renderer.setGeometry(*m_geometry, 1);
        QImage image;
        renderer.render(r.settings, image, r.visibleRect);
        return image;
    }

    TextViewProperties m_properties;
    std::shared_ptr<const TextGeometry> m_geometry;
    std::shared_ptr<RenderThread> m_thread;
};

TEST_F(RenderThreadTest, FramesAreTheRenderersPixelForPixel)
{
    gl::FrameNotice notice([] {});
    const std::shared_ptr<FrameChannel> channel = m_thread->open(&notice);
    struct Row {
        const char* name;
        std::function<void(TextViewProperties&)> change;
        QRect part; // null: the whole frame
    };
    // One channel through every row: after the first frame only the text's old and new bounds
    // are drawn and read back, and the rest must still be the last frame's.
    const Row rows[] = {
        {"at rest", [](TextViewProperties&) {}, {}},
        {"turned", [](auto& p) { p.set(Property::AngleY, Variant::real(35)); }, {}},
        {"turned further and moved", [](auto& p) {
             p.set(Property::AngleX, Variant::real(-20));
             p.set(Property::PositionX, Variant::real(0.8));
         }, {}},
        {"transparent", [](auto& p) { p.set(Property::Transparent, Variant::boolean(true)); }, {}},
        {"a visible part", [](TextViewProperties&) {}, QRect(40, 30, 200, 150)},
        {"no antialiasing", [](auto& p) { p.set(Property::Antialiasing, Variant::int32(0)); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change(m_properties);
        FrameRequest r = request({test::kViewWidth, test::kViewHeight}, row.part);
        r.samples = std::max(1, m_properties.integer(Property::Antialiasing));
        const FinishedFrame frame = channel->waitFor(channel->submit(r));
        ASSERT_EQ(frame.status, FinishedFrame::Status::Drawn) << frame.problem.toStdString();
        EXPECT_EQ(frame.rect, r.visibleRect);
        const QImage expected = reference(r);
        ASSERT_EQ(frame.image.size(), expected.size());
        EXPECT_TRUE(frame.image == expected);
    }
    channel->close();
}

TEST_F(RenderThreadTest, TheNewestRequestWinsAndEveryWaitIsAnswered)
{
    gl::FrameNotice notice([] {});
    const std::shared_ptr<FrameChannel> channel = m_thread->open(&notice);
    std::uint64_t last = 0;
    for (int i = 0; i < 40; ++i) {
        m_properties.set(Property::AngleZ, Variant::real(i * 3.0));
        last = channel->submit(request());
    }
    const FinishedFrame frame = channel->waitFor(last);
    EXPECT_EQ(frame.serial, last);
    EXPECT_TRUE(frame.image == reference(request()));
    EXPECT_FALSE(channel->busy());
    channel->close();
}

// The box of the pixels that differ between two frames.
QRect differingBox(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(RenderThreadTest, AViewThatSkipsFramesIsToldAllThatChangedSinceItsOwn)
{
    gl::FrameNotice notice([] {});
    const std::shared_ptr<FrameChannel> channel = m_thread->open(&notice);
    const FinishedFrame held = channel->waitFor(channel->submit(request()));
    // Two frames finish before the view takes the newest: the text moved right, then further.
    for (const double x : {0.8, 1.6}) {
        m_properties.set(Property::PositionX, Variant::real(x));
        const std::uint64_t serial = channel->submit(request());
        while (channel->busy())
            QThread::msleep(2);
        ASSERT_GE(serial, 2u);
    }
    const FinishedFrame newest = channel->newest();
    ASSERT_EQ(newest.status, FinishedFrame::Status::Drawn);
    const QRect differing = differingBox(held.image, newest.image);
    ASSERT_FALSE(differing.isEmpty());
    EXPECT_TRUE(newest.changed.contains(differing))
        << "changed " << newest.changed.x() << "," << newest.changed.y() << " " << newest.changed.width() << "x"
        << newest.changed.height() << " misses pixels that differ from the frame the view holds";
    channel->close();
}

TEST_F(RenderThreadTest, DrawsWhileTheApplicationThreadIsBusy)
{
    int notices = 0;
    gl::FrameNotice notice([&] { ++notices; });
    const std::shared_ptr<FrameChannel> channel = m_thread->open(&notice);
    const std::uint64_t serial = channel->submit(request());
    // No event is processed here: the frame is drawn and read back all the same.
    QElapsedTimer clock;
    clock.start();
    while (channel->busy() && clock.elapsed() < 20000)
        QThread::msleep(5);
    EXPECT_EQ(channel->newest().serial, serial);
    EXPECT_EQ(notices, 0); // the notice waits for this thread's event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    channel->close();
}

TEST_F(RenderThreadTest, AClosedChannelNeitherCallsBackNorDraws)
{
    int notices = 0;
    auto notice = std::make_unique<gl::FrameNotice>([&] { ++notices; });
    std::shared_ptr<FrameChannel> channel = m_thread->open(notice.get());
    for (int i = 0; i < 5; ++i) {
        m_properties.set(Property::AngleY, Variant::real(i * 10.0));
        channel->submit(request({1280, 720}));
    }
    channel->close();
    notice.reset();
    channel.reset();
    // The thread finishes what it had begun, lets the renderer go and serves others.
    gl::FrameNotice other([] {});
    const std::shared_ptr<FrameChannel> next = m_thread->open(&other);
    const FinishedFrame frame = next->waitFor(next->submit(request()));
    EXPECT_EQ(frame.status, FinishedFrame::Status::Drawn);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(notices, 0);
    next->close();
}

TEST_F(RenderThreadTest, ATooLargeFrameIsAnsweredAndTheNextDraws)
{
    gl::FrameNotice notice([] {});
    const std::shared_ptr<FrameChannel> channel = m_thread->open(&notice);
    const FinishedFrame tooLarge = channel->waitFor(channel->submit(request({100000, 100000})));
    EXPECT_EQ(tooLarge.status, FinishedFrame::Status::TooLarge);
    EXPECT_EQ(tooLarge.asked, QSize(100000, 100000));
    EXPECT_FALSE(tooLarge.problem.isEmpty());
    const FinishedFrame next = channel->waitFor(channel->submit(request()));
    EXPECT_EQ(next.status, FinishedFrame::Status::Drawn);
    EXPECT_FALSE(next.image.isNull());
    channel->close();
}

} // namespace
} // namespace morvex
