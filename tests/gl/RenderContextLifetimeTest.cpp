// The shared OpenGL context against the application's lifetime: when the application object
// goes before the views, the context's and the views' GL objects are freed with it, the views
// then fail with a clear error rather than crash, and a new application gets a new context.
// Runs on GoogleTest's plain main: it makes and destroys the application object itself. Needs
// an X display.

#include "gl/GlErrors.h"
#include "gl/RenderContext.h"
#include "gl/TextRenderer.h"
#include "support/PlacedGlyphs.h"
#include "viewcore/ViewScene.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace morvex {
namespace {

using gl::RenderContext;
using gl::TextRenderer;

std::unique_ptr<QGuiApplication> makeApplication()
{
    static int argc = 1;
    static char name[] = "morvex-view-context-lifetime-test";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

TextGeometry designGeometry()
{
    TextShape shape;
    shape.text = QStringLiteral("Morvex\rActiveX");
    shape.font.family = QStringLiteral("Arial Black");
    shape.font.weight = 900;
    return test::placedGlyphs(shape);
}

FrameSettings designFrame(const TextGeometry& geometry)
{
    return makeFrameSettings(TextViewProperties{}, {313, 265}, 1.0, geometry.centre());
}

int coloured(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qBlue(image.pixel(x, y)) > qRed(image.pixel(x, y)) + 60;
    return count;
}

TEST(RenderContextLifetimeTest, TheApplicationEndingFirstLeavesViewsSafe)
{
    auto app = makeApplication();
    const TextGeometry geometry = designGeometry();
    auto first = std::make_unique<TextRenderer>();
    auto second = std::make_unique<TextRenderer>();
    QImage image;
    first->setGeometry(geometry, 1);
    first->render(designFrame(geometry), image);
    ASSERT_GT(coloured(image), 2000);
    ASSERT_TRUE(RenderContext::exists());

    app.reset();
    EXPECT_FALSE(RenderContext::exists());
    EXPECT_THROW(first->render(designFrame(geometry), image), gl::OpenGLUnavailableError);
    EXPECT_THROW(second->setPicture({}), gl::OpenGLUnavailableError);
    first.reset();
    second.reset();

    // Without an application there is no context to be had.
    EXPECT_THROW(TextRenderer{}, gl::OpenGLUnavailableError);

    app = makeApplication();
    TextRenderer again;
    QImage fresh;
    again.setGeometry(geometry, 1);
    again.render(designFrame(geometry), fresh);
    EXPECT_EQ(fresh, image);
}

} // namespace
} // namespace morvex
