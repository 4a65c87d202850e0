// Framebuffers of any asked size: what the limits allow, a clear error for what they do not,
// and drawing again as soon as a size fits, however often a size failed before.

#include "gl/GlErrors.h"
#include "gl/RenderTarget.h"
#include <morvex/TextView.h>
#include "support/DesignView.h"
#include "support/ViewPixels.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace morvex::gl {
namespace {

using Reason = FramebufferSizeError::Reason;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Limits like those of Mesa's software rasterizer, with the default budget.
FramebufferLimits softwareLimits()
{
    FramebufferLimits limits;
    limits.maxWidth = 16384;
    limits.maxHeight = 16384;
    limits.maxSamples = 8;
    return limits;
}

struct SamplesRow {
    const char* name;
    QSize size;
    int wanted;
    int samples; // 0: no framebuffer of this size
};

TEST(FramebufferLimits, SamplesDropAsFramesGrowAndStopAtTheLimits)
{
    const SamplesRow rows[] = {
        {"design view", {313, 265}, 4, 4},
        {"more samples than wanted are never taken", {313, 265}, 2, 2},
        {"4K screen keeps 4 samples (about 300 MB)", {3840, 2160}, 4, 4},
        {"5000 square fits only at 2 samples", {5000, 5000}, 4, 2},
        {"8192 square fits only single sampled (512 MB)", {8192, 8192}, 4, 1},
        {"one pixel wider than the budget allows at one sample", {8193, 8192}, 4, 0},
        {"16384 square is within the dimensions but over the budget", {16384, 16384}, 4, 0},
        {"wider than the largest renderbuffer", {16385, 10}, 4, 0},
        {"taller than the largest renderbuffer", {10, 20000}, 1, 0},
        {"empty", {0, 265}, 4, 0},
        {"negative", {-5, 265}, 4, 0},
        {"no multisampling wanted", {313, 265}, 0, 1},
    };
    const FramebufferLimits limits = softwareLimits();
    for (const SamplesRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(limits.samplesFor(row.size, row.wanted), row.samples);
    }

    FramebufferLimits fourAtMost = limits;
    fourAtMost.maxSamples = 4;
    EXPECT_EQ(fourAtMost.samplesFor({313, 265}, 16), 4);
}

TEST(FramebufferLimits, ClampedSizesFitSingleSampledAndKeepTheirShape)
{
    const FramebufferLimits limits = softwareLimits();
    struct Row {
        const char* name;
        QSize size;
        QSize clamped;
    } const rows[] = {
        {"fits already", {313, 265}, {313, 265}},
        {"too wide only", {20000, 100}, {16384, 100}},
        {"square over the budget", {20000, 20000}, {8192, 8192}},
        {"empty", {0, 0}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QSize clamped = limits.clamped(row.size);
        EXPECT_EQ(clamped, row.clamped);
        if (!clamped.isEmpty()) {
            EXPECT_EQ(limits.samplesFor(clamped, 1), 1);
        }
    }
    // A wide frame over the budget shrinks both ways alike.
    const QSize wide = limits.clamped({16000, 8000});
    EXPECT_EQ(limits.samplesFor(wide, 1), 1);
    EXPECT_NEAR(double(wide.width()) / wide.height(), 2.0, 0.01);
    EXPECT_GT(FramebufferLimits::bytesFor(wide, 1), 511 * kMiB);
}

// A context of the test's own, current while a test runs.
class RenderTargetTest : public testing::Test {
protected:
    void SetUp() override
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        m_context.setFormat(format);
        ASSERT_TRUE(m_context.create()) << "no OpenGL context";
        m_surface.setFormat(m_context.format());
        m_surface.create();
        ASSERT_TRUE(m_context.makeCurrent(&m_surface));
        m_gl = QOpenGLVersionFunctionsFactory::get<Functions>(&m_context);
        ASSERT_TRUE(m_gl && m_gl->initializeOpenGLFunctions()) << "no OpenGL 3.3 core";
    }
    void TearDown() override { m_context.doneCurrent(); }

    // Binds size, clears it to a colour and reads it back: whether every pixel has the colour.
    bool drawsWhole(RenderTarget& target, QSize size, QRgb color)
    {
        target.bindForDrawing(size);
        m_gl->glDisable(GL_SCISSOR_TEST);
        m_gl->glClearColor(qRed(color) / 255.0f, qGreen(color) / 255.0f, qBlue(color) / 255.0f, 1.0f);
        m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        QImage image;
        target.readInto(image, QRect(QPoint(0, 0), size));
        if (image.size() != size)
            return false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != color)
                    return false;
        return m_gl->glGetError() == GL_NO_ERROR;
    }

    // The error bindForDrawing throws for size, if any.
    static std::optional<FramebufferSizeError> failureOf(RenderTarget& target, QSize size)
    {
        try {
            target.bindForDrawing(size);
        } catch (const FramebufferSizeError& e) {
            return e;
        }
        return std::nullopt;
    }

    QOpenGLContext m_context;
    QOffscreenSurface m_surface;
    Functions* m_gl = nullptr;
};

TEST_F(RenderTargetTest, TooLargeSizesAreRefusedByNameAndTheNextFittingSizeDraws)
{
    RenderTarget target(*m_gl, 4);
    const FramebufferLimits& limits = target.limits();
    ASSERT_GT(limits.maxWidth, 313);
    const QSize beyondDimensions(limits.maxWidth + 1, 265);
    const QSize beyondBudget = [&] {
        FramebufferLimits unbudgeted = limits;
        unbudgeted.budgetBytes = INT64_MAX;
        return unbudgeted.clamped({1 << 20, 1 << 20}); // the largest square the dimensions allow
    }();
    ASSERT_EQ(limits.samplesFor(beyondBudget, 1), 0) << "the largest square fits the budget here";

    const QRgb colors[] = {qRgb(200, 30, 40), qRgb(10, 220, 90), qRgb(30, 40, 250)};
    for (QRgb color : colors) {
        for (QSize size : {QSize(20000, 20000), beyondDimensions, beyondBudget}) {
            SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
            const auto error = failureOf(target, size);
            ASSERT_TRUE(error.has_value()) << "no error for a size beyond the limits";
            EXPECT_EQ(error->reason(), Reason::TooLarge);
            EXPECT_EQ(QSize(error->width(), error->height()), size);
            const std::string message = error->what();
            EXPECT_NE(message.find(std::to_string(size.width()) + " x " + std::to_string(size.height())),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find("too large"), std::string::npos) << message;
        }
        EXPECT_TRUE(drawsWhole(target, {313, 265}, color));
        EXPECT_EQ(target.samples(), std::min(4, limits.maxSamples));
    }
}

// A driver that refuses buffers of a size the limits allow (here: limits that claim more
// than the driver takes) gives a Refused error; nothing stays half made, and the next size
// draws, multisampled again.
TEST_F(RenderTargetTest, RefusedBuffersLeaveTheTargetReadyForTheNextSize)
{
    FramebufferLimits claimed = FramebufferLimits::query(*m_gl);
    const int realMax = claimed.maxWidth;
    claimed.maxWidth = claimed.maxHeight = realMax * 4;
    claimed.budgetBytes = INT64_MAX;
    RenderTarget target(*m_gl, 4, claimed);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The driver rejects the size before allocating anything.
        const auto error = failureOf(target, {realMax * 2, 64});
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->reason(), Reason::Refused);
        EXPECT_NE(std::string(error->what()).find("refused"), std::string::npos) << error->what();
        EXPECT_TRUE(drawsWhole(target, {64 + round, 48}, qRgb(90, 90, 10 + round)));
        EXPECT_EQ(target.samples(), std::min(4, claimed.maxSamples));
    }
}

TEST_F(RenderTargetTest, EverySizeInTurnDrawsWhole)
{
    RenderTarget target(*m_gl, 1);
    EXPECT_TRUE(drawsWhole(target, {313, 265}, qRgb(1, 2, 3)));
    EXPECT_TRUE(drawsWhole(target, {1, 1}, qRgb(4, 5, 6)));
    EXPECT_TRUE(drawsWhole(target, {640, 17}, qRgb(7, 8, 9)));
    EXPECT_TRUE(drawsWhole(target, {640, 17}, qRgb(10, 11, 12)));
    EXPECT_EQ(target.samples(), 1);
}

} // namespace
} // namespace morvex::gl

namespace morvex {
namespace {

// The view as a whole: a size too large to draw is told as such, OpenGL stays in use, and the
// text is drawn again once the size fits.
TEST(TextViewFramebuffer, TooLargeAViewDrawsAgainOnceItFits)
{
    TextView view;
    test::setUpDesignView(view);
    ASSERT_TRUE(view.hasOpenGL()) << view.openGLProblem().toStdString();
    for (int round = 0; round < 2; ++round) {
        view.resize(20000, 20000);
        (void)view.renderedImage();
        EXPECT_TRUE(view.hasOpenGL());
        EXPECT_TRUE(view.openGLProblem().isEmpty()) << view.openGLProblem().toStdString();
        view.resize(test::kViewWidth, test::kViewHeight);
        const QImage frame = view.renderedImage();
        ASSERT_EQ(frame.size(), QSize(test::kViewWidth, test::kViewHeight));
        EXPECT_GT(test::coverage(frame, frame.pixel(0, 0)).count, 1000) << "no text drawn";
    }
}

} // namespace
} // namespace morvex
