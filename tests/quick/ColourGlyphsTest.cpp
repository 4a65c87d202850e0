// TextView3D draws a colour glyph's layers in their palette's colours, lit, under an X display.

#include "QuickTestSupport.h"
#include "support/ColourFonts.h"
#include "support/PaletteHues.h"

#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace morvex::test {
namespace {

TEST(TextView3DColourGlyphs, LayersShowInThePalettesColours)
{
    const auto view = showScene("TextViewScene.qml");
    QQuickItem* item = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("view"));
    ASSERT_TRUE(item);
    // Waiting for a first frame before changing properties gives grab a frame count to compare
    // against, so later images never come from the initial render.
    ASSERT_TRUE(waitFor([&] { return item->property("frameCount").toInt() > 0; }));
    item->setProperty("font", QFont(colourFontFamily(ColourFont::Layers), 8));
    item->setProperty("text", QString(kOverlapGlyph));
    item->setProperty("foregroundColor", QColor(128, 128, 128));
    // grab reads the frame count when it is called and waits for a later frame, so each image
    // shows the properties set just before it.
    const auto grab = [&] {
        const int frames = item->property("frameCount").toInt();
        EXPECT_TRUE(waitFor([&] { return item->property("frameCount").toInt() > frames; }));
        return view->grabWindow();
    };
    QImage image = grab();
    image.save(QStringLiteral("quick-colour-glyph.png"));
    const PaletteHues first = paletteHuesOf(image);
    EXPECT_GT(first.red, 300);
    EXPECT_GT(first.blue, 300);

    // Palette 1 must replace the red and blue layers with green and yellow; the zero sum at the
    // end requires that no red or blue is left.
    item->setProperty("colorPalette", 1);
    image = grab();
    const PaletteHues second = paletteHuesOf(image);
    EXPECT_GT(second.green, 300);
    EXPECT_GT(second.yellow, 300);
    EXPECT_EQ(second.red + second.blue, 0);
}

}  // namespace
}  // namespace morvex::test
