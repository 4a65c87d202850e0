// TextView3D draws a colour glyph's layers in their palette's colours, lit, under an X display.

#include "QuickTestSupport.h"
#include "support/ColourFonts.h"

#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cstdlib>

namespace morvex::test {
namespace {

struct Hues {
    int red = 0;
    int blue = 0;
    int green = 0;
    int yellow = 0;
};

Hues huesOf(const QImage& image)
{
    Hues h;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            h.red += r > g + 60 && r > b + 60;
            h.blue += b > r + 60 && b > g + 60;
            h.green += g > r + 40 && g > b + 40;
            h.yellow += r > b + 60 && g > b + 60 && std::abs(r - g) < 40;
        }
    return h;
}

TEST(TextView3DColourGlyphs, LayersShowInThePalettesColours)
{
    const auto view = showScene("TextViewScene.qml");
    QQuickItem* item = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("view"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitFor([&] { return item->property("frameCount").toInt() > 0; }));
    item->setProperty("font", QFont(colourFontFamily(ColourFont::Layers), 8));
    item->setProperty("text", QString(kOverlapGlyph));
    item->setProperty("foregroundColor", QColor(128, 128, 128));
    const auto grab = [&] {
        const int frames = item->property("frameCount").toInt();
        EXPECT_TRUE(waitFor([&] { return item->property("frameCount").toInt() > frames; }));
        return view->grabWindow();
    };
    QImage image = grab();
    image.save(QStringLiteral("quick-colour-glyph.png"));
    const Hues first = huesOf(image);
    EXPECT_GT(first.red, 300);
    EXPECT_GT(first.blue, 300);

    item->setProperty("colorPalette", 1);
    image = grab();
    const Hues second = huesOf(image);
    EXPECT_GT(second.green, 300);
    EXPECT_GT(second.yellow, 300);
    EXPECT_EQ(second.red + second.blue, 0);
}

}  // namespace
}  // namespace morvex::test
