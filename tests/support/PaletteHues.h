#pragma once

// Which of the test colour fonts' palette hues a drawing shows (support/ColourFonts.h): pixels
// with one channel well above the others, or red and green alike above blue for yellow. The
// fonts' palettes are pure hues, lit and antialiased on screen, so the margins are wide.

#include <QImage>
#include <QRgb>

#include <cstdlib>

namespace morvex::test {

struct PaletteHues {
    int red = 0;
    int green = 0;
    int blue = 0;
    int yellow = 0;

    void add(QRgb p)
    {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        red += r > g + 60 && r > b + 60;
        green += g > r + 40 && g > b + 40;
        blue += b > r + 60 && b > g + 60;
        yellow += r > b + 60 && g > b + 60 && std::abs(r - g) < 40;
    }
};

// Over any range of pixels (QRgb values).
template <typename Pixels>
PaletteHues paletteHuesOf(const Pixels& pixels)
{
    PaletteHues h;
    for (const QRgb p : pixels)
        h.add(p);
    return h;
}

inline PaletteHues paletteHuesOf(const QImage& image)
{
    PaletteHues h;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            h.add(image.pixel(x, y));
    return h;
}

}  // namespace morvex::test
