// A frame shown inside someone else's render pass (as Qt Quick's render node shows it): one
// texel to a pixel, straight from its samples, it matches the resolved frame; scaled or off the
// pixel grid it falls back to the resolved frame, filtered; the scene's scissor clips it; the
// background around the letters is filled, not read, and nothing the text covers is missed.
// Needs an X display (but the placement cases).

#include "gl/FramePresenter.h"
#include "gl/GlHandle.h"
#include "gl/TextureFrames.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewScene.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace morvex {
namespace {

using Path = gl::FramePresenter::Path;

// Qt Quick's projection of a window (or layer) of size pixels: item y down, at the top.
QMatrix4x4 windowProjection(QSize size)
{
    QMatrix4x4 m;
    m.ortho(0, float(size.width()), float(size.height()), 0, 1, -1);
    return m;
}

TEST(FramePlacement, OneTexelToOnePixelOnlyWhenUnscaledUnturnedAndOnWholePixels)
{
    const QSize window(400, 300);
    const QRect viewport(QPoint(0, 0), window);
    const QSizeF item(313, 265);
    const QSize texels(313, 265);
    struct Row {
        const char* name;
        QMatrix4x4 itemMatrix;
        QRect viewport;
        QSizeF item;
        QSize texels;
        std::optional<QPoint> expected; // framebuffer pixels, bottom-left origin
    };
    QMatrix4x4 moved, halfPixel, scaled, turned, mirrored, perspective;
    moved.translate(7, 5);
    halfPixel.translate(7.5f, 5);
    scaled.scale(2, 2);
    turned.rotate(90, 0, 0, 1);
    mirrored.translate(0, 265);
    mirrored.scale(1, -1);
    perspective(3, 1) = 0.001f;
    const Row rows[] = {
        {"at the origin", {}, viewport, item, texels, QPoint(0, 300)},
        {"moved by whole pixels", moved, viewport, item, texels, QPoint(7, 295)},
        {"moved by half a pixel", halfPixel, viewport, item, texels, std::nullopt},
        {"scaled", scaled, viewport, item, texels, std::nullopt},
        {"turned", turned, viewport, item, texels, std::nullopt},
        {"upside down", mirrored, viewport, item, texels, QPoint(0, 35)},
        {"in perspective", perspective, viewport, item, texels, std::nullopt},
        // Two device pixels to a unit: the frame has twice the item's size in texels.
        {"device pixel ratio 2", {}, QRect(0, 0, 800, 600), item, texels * 2, QPoint(0, 600)},
        {"a frame of another size", {}, viewport, item, QSize(314, 265), std::nullopt},
        {"a viewport not at the origin", moved, QRect(10, 20, 400, 300), item, texels, QPoint(17, 315)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Qt Quick projects the window's units; the viewport is in device pixels.
        const QMatrix4x4 itemToClip = windowProjection(window) * row.itemMatrix;
        EXPECT_EQ(gl::FramePresenter::pixelAligned(itemToClip, row.viewport, row.item, row.texels), row.expected);
    }
}

// A context of the test's own, standing in for Qt Quick's, with a framebuffer standing in for
// its window: RGBA8 with depth and stencil.
struct Scene {
    QOffscreenSurface surface;
    QOpenGLContext context;
    gl::Functions* gl = nullptr;
    GLuint framebuffer = 0, colour = 0, depthStencil = 0;
    QSize size;

    explicit Scene(QSize windowSize) : size(windowSize)
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface)) {
            ADD_FAILURE() << "no OpenGL 3.3 context";
            return;
        }
        gl = QOpenGLVersionFunctionsFactory::get<gl::Functions>(&context);
        gl->glGenRenderbuffers(1, &colour);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, colour);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
        gl->glGenRenderbuffers(1, &depthStencil);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width(), size.height());
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        EXPECT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~Scene()
    {
        if (!gl)
            return;
        context.makeCurrent(&surface);
        gl->glDeleteFramebuffers(1, &framebuffer);
        gl->glDeleteRenderbuffers(1, &colour);
        gl->glDeleteRenderbuffers(1, &depthStencil);
    }

    // Starts a pass: the framebuffer bound, its viewport set, cleared to clear (premultiplied).
    void begin(QRgb clear)
    {
        context.makeCurrent(&surface);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glViewport(0, 0, size.width(), size.height());
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glClearColor(qRed(clear) / 255.0f, qGreen(clear) / 255.0f, qBlue(clear) / 255.0f, qAlpha(clear) / 255.0f);
        gl->glClearDepth(1.0);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // The framebuffer's pixels, top row first, premultiplied.
    QImage read()
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return image.mirrored();
    }

    // A texture's pixels, top row first.
    QImage read(GLuint texture, QSize textureSize)
    {
        QImage image(textureSize, QImage::Format_ARGB32_Premultiplied);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return image;
    }
};

// Each 2 x 2 block averaged: what a frame shown at half its size shows, filtered.
QImage halved(const QImage& image)
{
    QImage out(image.width() / 2, image.height() / 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = image.pixel(2 * x + dx, 2 * y + dy);
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                }
            out.setPixel(x, y, qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
        }
    return out;
}

// Each pixel the mean of its texel and the one left of it: what a frame shown half a pixel to
// the right shows, filtered.
QImage betweenColumns(const QImage& image)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb a = image.pixel(std::max(x - 1, 0), y), b = image.pixel(x, y);
            out.setPixel(x, y, qRgba((qRed(a) + qRed(b) + 1) / 2, (qGreen(a) + qGreen(b) + 1) / 2,
                                     (qBlue(a) + qBlue(b) + 1) / 2, (qAlpha(a) + qAlpha(b) + 1) / 2));
        }
    return out;
}

// The whole frame of `geometry` drawn as `properties` say, at `samples` per pixel.
gl::FrameRequest wholeFrame(const TextViewProperties& properties, const std::shared_ptr<const TextGeometry>& geometry,
                            QSize frameSize, int samples)
{
    gl::FrameRequest request;
    request.settings = makeFrameSettings(properties, frameSize, 1.0, geometry->centre(),
                                         {geometry->boundsMin, geometry->boundsMax});
    request.visibleRect = QRect(QPoint(0, 0), frameSize);
    request.geometry = geometry;
    request.geometryVersion = 1;
    request.samples = samples;
    return request;
}

TEST(FramePresenter, ShowsTheResolvedFramesPixelsWhereverTheFrameLands)
{
    struct Row {
        const char* name;
        int samples;
        bool transparent;
        QPoint offset;   // of the item in the window, whole pixels
        float scale;     // of the item
        float xNudge;    // off the pixel grid
        bool clipped;    // scissor to the window's left half
        Path expected;
    };
    const Row rows[] = {
        {"4 samples, one to one", 4, false, {}, 1, 0, false, Path::Samples},
        {"4 samples, transparent", 4, true, {}, 1, 0, false, Path::Samples},
        {"4 samples, moved by whole pixels", 4, false, {20, 12}, 1, 0, false, Path::Samples},
        {"one sample, one to one", 1, false, {}, 1, 0, false, Path::Exact},
        {"4 samples, half size", 4, false, {}, 0.5f, 0, false, Path::Filtered},
        {"4 samples, half a pixel aside", 4, false, {}, 1, 0.5f, false, Path::Filtered},
        {"4 samples, clipped", 4, false, {}, 1, 0, true, Path::Samples},
    };
    const QSize frameSize(test::kViewWidth, test::kViewHeight);
    const QRgb clear = qRgba(0, 0, 0, 0);
    TextViewProperties properties = test::designProperties();
    properties.set(Property::AngleY, Variant::real(30));
    const auto geometry = std::make_shared<const TextGeometry>(test::placedGlyphs(properties));
    Scene scene(frameSize + QSize(40, 30));
    ASSERT_TRUE(scene.gl);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        properties.set(Property::Transparent, Variant::boolean(row.transparent));
        const gl::FrameRequest request = wholeFrame(properties, geometry, frameSize, row.samples);

        scene.context.makeCurrent(&scene.surface);
        gl::TextureFrames reference;
        const gl::TextureFrames::Texture resolved = reference.draw(request);
        const QImage expected = scene.read(resolved.id, resolved.size);
        ASSERT_GT(test::coverage(expected, row.transparent ? std::nullopt : std::optional<QRgb>(expected.pixel(0, 0))).count,
                  2000);

        gl::TextureFrames frames;
        const gl::TextureFrames::Texture drawn = frames.draw(request, gl::TextureFrames::Samples::Keep);
        if (row.samples > 1) {
            EXPECT_NE(drawn.multisampled, 0u); // llvmpipe takes 4 samples in a texture
            EXPECT_EQ(drawn.id, 0u);           // not resolved
        }
        scene.begin(clear);
        QMatrix4x4 itemMatrix;
        itemMatrix.translate(float(row.offset.x()) + row.xNudge, float(row.offset.y()));
        itemMatrix.scale(row.scale, row.scale);
        gl::FramePresenter::Placement placement;
        placement.itemToClip = windowProjection(scene.size) * itemMatrix;
        placement.itemSize = QSizeF(frameSize);
        if (row.clipped)
            placement.scissor = QRect(0, 0, scene.size.width() / 2, scene.size.height());
        frames.present(placement, !row.transparent);
        EXPECT_EQ(frames.lastPresentPath(), row.expected);
        const QImage shown = scene.read();
        test::saveFrame(shown, QStringLiteral("presented-%1").arg(QLatin1String(row.name)));

        if (row.scale != 1.0f) {
            const QImage half = halved(expected);
            EXPECT_LE(test::differingPixels(shown.copy(QRect(QPoint(0, 0), half.size())), half, 3), half.width() / 2);
            EXPECT_EQ(shown.pixel(half.width() + 2, 2), clear); // nothing beyond the item
        } else if (row.xNudge != 0) {
            // Each pixel's centre halfway between two texels' centres: their mean.
            const QRect inner(QPoint(1, 0), frameSize - QSize(1, 0));
            EXPECT_LE(test::differingPixels(shown.copy(inner), betweenColumns(expected).copy(inner), 2),
                      frameSize.width() / 2);
        } else if (row.clipped) {
            const int half = scene.size.width() / 2;
            EXPECT_EQ(test::differingPixels(shown.copy(0, 0, half, frameSize.height()), expected.copy(0, 0, half, frameSize.height()), 1), 0);
            EXPECT_EQ(test::coverage(shown.copy(half, 0, scene.size.width() - half, scene.size.height()), std::nullopt).count, 0);
        } else {
            // The samples averaged in the pass are the resolve's, to a unit of rounding.
            EXPECT_EQ(test::differingPixels(shown.copy(QRect(row.offset, frameSize)), expected, 1), 0);
            EXPECT_EQ(test::coverage(shown.copy(QRect(QPoint(0, row.offset.y() + frameSize.height()),
                                                      QSize(scene.size.width(), 1))),
                                     std::nullopt)
                          .count,
                      0); // nothing below the item
        }
        scene.context.makeCurrent(&scene.surface); // the frames' objects go with the context current
    }
}

// Shown from its samples, only the pixels where the text may lie are read and the rest is
// filled with the background: for a few letters their own bounds, for many letters on a few
// lines each line's, for many lines the whole text's. Turned both ways, so that letters and
// lines overlap on screen, every pixel must still match the resolved frame.
TEST(FramePresenter, ReadsEveryPixelTheTextCoversHoweverManyLettersAndLines)
{
    struct Row {
        const char* name;
        std::u16string text;
    };
    const std::u16string line30(30, u'W');
    std::u16string tenLines;
    for (int i = 0; i < 10; ++i)
        tenLines += (i ? u"\rWMWMW" : u"WMWMW");
    const Row rows[] = {
        {"two short lines", u"Morvex\rActiveX"},
        {"two lines of 30 letters", line30 + u"\r" + line30},
        {"ten lines", tenLines},
    };
    const QSize frameSize(test::kViewWidth, test::kViewHeight);
    Scene scene(frameSize);
    ASSERT_TRUE(scene.gl);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextViewProperties properties = test::designProperties();
        properties.set(Property::Text, Variant::string(row.text));
        properties.set(Property::Fit, Variant::boolean(true));
        properties.set(Property::AngleX, Variant::real(25));
        properties.set(Property::AngleY, Variant::real(40));
        const auto geometry = std::make_shared<const TextGeometry>(test::placedGlyphs(properties));
        const gl::FrameRequest request = wholeFrame(properties, geometry, frameSize, 4);

        scene.context.makeCurrent(&scene.surface);
        gl::TextureFrames reference;
        const gl::TextureFrames::Texture resolved = reference.draw(request);
        const QImage expected = scene.read(resolved.id, resolved.size);
        ASSERT_GT(test::coverage(expected, expected.pixel(0, 0)).count, 2000);

        gl::TextureFrames frames;
        const gl::TextureFrames::Texture drawn = frames.draw(request, gl::TextureFrames::Samples::Keep);
        EXPECT_LT(std::int64_t{drawn.content.boundingRect().width()} * drawn.content.boundingRect().height(),
                  std::int64_t{frameSize.width()} * frameSize.height()); // something is left to fill
        scene.begin(qRgba(0, 0, 0, 0));
        gl::FramePresenter::Placement placement;
        placement.itemToClip = windowProjection(scene.size);
        placement.itemSize = QSizeF(frameSize);
        frames.present(placement, true);
        EXPECT_EQ(frames.lastPresentPath(), Path::Samples);
        const QImage shown = scene.read();
        test::saveFrame(shown, QStringLiteral("presented-%1").arg(QLatin1String(row.name)));
        EXPECT_EQ(test::differingPixels(shown, expected, 1), 0);
        scene.context.makeCurrent(&scene.surface);
    }
}

} // namespace
} // namespace morvex
