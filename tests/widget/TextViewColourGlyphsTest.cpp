// Colour glyphs in the view: each layer in its palette colour, lit like the rest; monochrome
// draws them in the text's colour; the palette property picks the colours. Drawn with OpenGL
// under an X display (MORVEX_SAVE_FRAMES=DIR keeps the frames).

#include <morvex/TextView.h>

#include "support/ColourFonts.h"
#include "support/DesignView.h"
#include "support/PaletteHues.h"
#include "support/ViewPixels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace morvex {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);

class TextViewColourGlyphs : public testing::Test {
protected:
    void SetUp() override
    {
        test::setUpDesignView(m_view);
        ASSERT_TRUE(m_view.hasOpenGL()) << m_view.openGLProblem().toStdString();
        m_view.setFont(QFont(test::colourFontFamily(test::ColourFont::Layers), 12));
        m_view.setText(QString(test::kOverlapGlyph));
        m_view.setForegroundColor(QColor(128, 128, 128));  // the text's own colour: no hue
        m_view.setSideColor(QColor(128, 128, 128));
    }

    // The hues of the covered pixels; at least `covered` pixels must show the glyph.
    test::PaletteHues hues(const QString& name, int covered)
    {
        const QImage image = m_view.renderedImage();
        test::saveFrame(image, name);
        const test::Coverage c = test::coverage(image, kSilver);
        EXPECT_GT(c.count, covered) << name.toStdString();
        return test::paletteHuesOf(c.colors);
    }

    TextView m_view;
};

TEST_F(TextViewColourGlyphs, LayersShowInThePalettesColoursOrTheTextsWhenMonochrome)
{
    const test::PaletteHues colour = hues(QStringLiteral("colour-glyph"), 1000);
    EXPECT_GT(colour.red, 300) << "the square's layer";
    EXPECT_GT(colour.blue, 300) << "the diamond's layer";

    m_view.setColorPalette(1);
    EXPECT_EQ(m_view.colorPalette(), 1);
    const test::PaletteHues second = hues(QStringLiteral("colour-glyph-palette-1"), 1000);
    EXPECT_GT(second.green, 300);
    EXPECT_GT(second.yellow, 300);
    EXPECT_EQ(second.red + second.blue, 0);

    m_view.setMonochrome(true);
    EXPECT_TRUE(m_view.monochrome());
    // The base glyph's own outline, a narrow bar.
    const test::PaletteHues plain = hues(QStringLiteral("colour-glyph-monochrome"), 200);
    EXPECT_EQ(plain.red + plain.blue + plain.green + plain.yellow, 0) << "all in the text's grey";
}

// Lit like the rest: a layer's pixels are not one flat colour when lighting is on.
TEST_F(TextViewColourGlyphs, LayersAreLit)
{
    m_view.setRotation(QVector3D(25.0f, 35.0f, 0.0f));
    const QImage image = m_view.renderedImage();
    test::saveFrame(image, QStringLiteral("colour-glyph-turned"));
    int darkest = 255, brightest = 0;
    for (const QRgb p : test::coverage(image, kSilver).colors) {
        if (qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60) {
            darkest = std::min(darkest, qRed(p));
            brightest = std::max(brightest, qRed(p));
        }
    }
    EXPECT_GT(brightest - darkest, 30) << "the red layer's caps and walls shade differently";
}

}  // namespace
}  // namespace morvex
