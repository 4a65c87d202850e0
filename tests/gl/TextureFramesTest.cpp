// Frames drawn with a context that someone else made and keeps current (as Qt Quick's is),
// into a texture that stays on the GPU: the texture holds what the read-back path draws, in
// the same orientation, after partial redraws and size changes, transparent where nothing is;
// and a context that goes first takes the renderer's objects with it.
// Needs an X display.

#include "gl/GlErrors.h"
#include "gl/GlHandle.h"
#include "gl/RenderContext.h"
#include "gl/TextRenderer.h"
#include "gl/TextureFrames.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewScene.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

#include <gtest/gtest.h>

#include <memory>

namespace morvex {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);

// A context of the test's own, standing in for Qt Quick's.
struct ForeignContext {
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLContext> context = std::make_unique<QOpenGLContext>();

    ForeignContext()
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context->setFormat(format);
        if (!context->create() || !context->makeCurrent(&surface))
            ADD_FAILURE() << "no OpenGL 3.3 context";
    }
    void makeCurrent() { context->makeCurrent(&surface); }

    // The texture's pixels as the read-back path delivers them: ARGB32_Premultiplied, top row first.
    QImage read(const gl::TextureFrames::Texture& texture)
    {
        makeCurrent();
        auto* gl = QOpenGLVersionFunctionsFactory::get<gl::Functions>(context.get());
        QImage image(texture.size, QImage::Format_ARGB32_Premultiplied);
        gl->glBindTexture(GL_TEXTURE_2D, texture.id);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return image;
    }
};

class TextureFramesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_properties = test::designProperties();
        m_geometry = std::make_shared<const TextGeometry>(test::placedGlyphs(m_properties));
        ASSERT_FALSE(m_geometry->empty());
    }

    gl::FrameRequest request(QSize size = {test::kViewWidth, test::kViewHeight}) const
    {
        gl::FrameRequest r;
        r.settings = makeFrameSettings(m_properties, size, 1.0, m_geometry->centre(),
                                       {m_geometry->boundsMin, m_geometry->boundsMax});
        r.visibleRect = QRect(QPoint(0, 0), r.settings.pixelSize);
        r.geometry = m_geometry;
        r.geometryVersion = 1;
        r.samples = 4;
        return r;
    }

    // The same frame through the read-back path, on the thread's own context.
    QImage readBack(const gl::FrameRequest& r)
    {
        if (!m_reference) {
            m_reference = std::make_unique<gl::TextRenderer>(r.samples);
            m_reference->setGeometry(*m_geometry, 1);
        }
        QImage image;
        m_reference->render(r.settings, image);
        image.setDevicePixelRatio(1.0);
        return image;
    }

    TextViewProperties m_properties;
    std::shared_ptr<const TextGeometry> m_geometry;
    std::unique_ptr<gl::TextRenderer> m_reference;
};

TEST_F(TextureFramesTest, TheTextureHoldsTheFrameTheReadBackPathDraws)
{
    struct Row {
        const char* name;
        double angleY;
        double positionX;
        bool transparent;
        QSize size;
    };
    // One source through every row: each frame after the first is drawn over the one before
    // (partly, where only the text moved), or at a new size into a new texture.
    const Row rows[] = {
        {"at rest", 0, 0, false, {test::kViewWidth, test::kViewHeight}},
        {"turned", 40, 0, false, {test::kViewWidth, test::kViewHeight}},
        {"moved aside", 40, 1.2, false, {test::kViewWidth, test::kViewHeight}},
        {"at rest again", 0, 0, false, {test::kViewWidth, test::kViewHeight}},
        {"transparent", 0, 0, true, {test::kViewWidth, test::kViewHeight}},
        {"larger", 25, 0, false, {400, 300}},
    };
    ForeignContext foreign;
    gl::TextureFrames frames;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_properties.set(Property::AngleY, Variant::real(row.angleY));
        m_properties.set(Property::PositionX, Variant::real(row.positionX));
        m_properties.set(Property::Transparent, Variant::boolean(row.transparent));
        const gl::FrameRequest r = request(row.size);
        foreign.makeCurrent();
        const gl::TextureFrames::Texture texture = frames.draw(r);
        ASSERT_NE(texture.id, 0u);
        EXPECT_EQ(texture.size, row.size);
        EXPECT_EQ(QOpenGLContext::currentContext(), foreign.context.get()); // drawn with it, left with it
        const QImage drawn = foreign.read(texture);
        const QImage expected = readBack(r);
        test::saveFrame(drawn, QStringLiteral("texture-%1").arg(QLatin1String(row.name)));
        const test::Coverage letters = row.transparent ? test::coverage(expected, std::nullopt) : test::coverage(expected, kSilver);
        ASSERT_GT(letters.count, 2000);
        EXPECT_EQ(test::differingPixels(drawn, expected, 2), 0);
        if (row.transparent) {
            EXPECT_EQ(qAlpha(drawn.pixel(2, 2)), 0);
        }
    }
}

TEST_F(TextureFramesTest, WithoutACurrentContextItSaysSo)
{
    ForeignContext foreign;
    foreign.context->doneCurrent();
    gl::TextureFrames frames;
    try {
        frames.draw(request());
        ADD_FAILURE() << "drew without a context";
    } catch (const gl::OpenGLUnavailableError& e) {
        EXPECT_NE(std::string(e.what()).find("none is current"), std::string::npos) << e.what();
    }
}

TEST_F(TextureFramesTest, AContextThatGoesFirstTakesTheObjectsWithIt)
{
    auto foreign = std::make_unique<ForeignContext>();
    auto frames = std::make_unique<gl::TextureFrames>();
    EXPECT_NE(frames->draw(request()).id, 0u);
    foreign->makeCurrent();
    foreign->context.reset(); // its objects are freed as it goes, while it is current
    frames.reset();            // and nothing is left to free: no call on a context that is gone
    // A new context of the same thread draws afresh.
    ForeignContext next;
    gl::TextureFrames again;
    EXPECT_NE(again.draw(request()).id, 0u);
}

} // namespace
} // namespace morvex
