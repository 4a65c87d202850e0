// Checks the embedded sky picture: the BMP headers field by field, the palette, the
// pixel indices, and that Qt decodes it into a sky with open blue corners and clouds.

#include "resources/SkyPicture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdint>
#include <ostream>
#include <string>

namespace morvex {
namespace {

// Pixel data starts after the 14-byte file header, the 40-byte info header and 65 four-byte
// palette entries: 14 + 40 + 65 * 4 = 314, with the palette at 14 + 40 = 54.
constexpr int kPixelOffset = 314;
constexpr int kPaletteOffset = 54;
constexpr int kPaletteSize = 65;

// Holds one copy of the bytes for the whole suite: gtest runs SetUpTestSuite before the suite's
// tests and TearDownTestSuite after them. SkyBmpHeader inherits these hooks and shares the same
// static pointer.
class SkyPictureBytes : public testing::Test {
protected:
    static void SetUpTestSuite() { s_bytes = new QByteArray(skyPictureBytes()); }
    static void TearDownTestSuite()
    {
        delete s_bytes;
        s_bytes = nullptr;
    }

    // QByteArray::at returns a char, which may be signed, so the cast keeps bytes of 0x80 and
    // above from turning negative before they are shifted or compared.
    static std::uint8_t byteAt(int offset) { return static_cast<std::uint8_t>(s_bytes->at(offset)); }
    // Reads width bytes little-endian, looping from the highest so that the byte at offset ends
    // lowest: the width field's bytes 0x80, 0x02, 0, 0 give 640. width must be at most 4 to fit
    // the result.
    static std::uint32_t fieldAt(int offset, int width)
    {
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | byteAt(offset + i);
        return value;
    }

    static inline QByteArray* s_bytes = nullptr;
};

TEST_F(SkyPictureBytes, IsACompleteFile)
{
    EXPECT_EQ(s_bytes->size(), 307514);
    // 640 * 480 bytes of 8-bit indices; a 640-byte row is already a multiple of four, so BMP rows
    // need no padding and the file ends right after them.
    EXPECT_EQ(s_bytes->size(), kPixelOffset + 640 * 480);
}

struct HeaderField {
    const char* name = "";
    int offset = 0;
    int width = 0;
    std::uint32_t value = 0;
};

void PrintTo(const HeaderField& row, std::ostream* out)
{
    *out << row.name;
}

class SkyBmpHeader : public SkyPictureBytes, public testing::WithParamInterface<HeaderField> {};

TEST_P(SkyBmpHeader, HoldsValue)
{
    const HeaderField& field = GetParam();
    EXPECT_EQ(fieldAt(field.offset, field.width), field.value);
}

// Offsets follow the 14-byte file header and then the 40-byte info header; ColoursUsed ties the
// header to the 65 palette entries the other tests read.
INSTANTIATE_TEST_SUITE_P(Fields, SkyBmpHeader,
                         testing::Values(HeaderField{"Signature", 0, 2, 0x4D42}, // "BM"
                                         HeaderField{"FileSize", 2, 4, 307514},
                                         HeaderField{"Reserved", 6, 4, 0},
                                         HeaderField{"PixelOffset", 10, 4, kPixelOffset},
                                         HeaderField{"InfoHeaderSize", 14, 4, 40},
                                         HeaderField{"Width", 18, 4, 640},
                                         HeaderField{"HeightPositiveBottomUp", 22, 4, 480},
                                         HeaderField{"Planes", 26, 2, 1},
                                         HeaderField{"BitsPerPixel", 28, 2, 8},
                                         HeaderField{"Uncompressed", 30, 4, 0},
                                         HeaderField{"ImageSize", 34, 4, 307200},
                                         HeaderField{"XPixelsPerMetre", 38, 4, 3790},
                                         HeaderField{"YPixelsPerMetre", 42, 4, 3780},
                                         HeaderField{"ColoursUsed", 46, 4, kPaletteSize}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkyPictureBytes, PaletteRampsFromSkyBlueToWhite)
{
    int previousSum = -1;
    // BMP palette entries are stored as blue, green, red, then a reserved byte, which is checked
    // to be zero.
    for (int i = 0; i < kPaletteSize; ++i) {
        const int at = kPaletteOffset + 4 * i;
        const int b = byteAt(at);
        const int g = byteAt(at + 1);
        const int r = byteAt(at + 2);
        const bool bluish = b >= g && g >= r;
        const bool nearWhite = r >= 235 && g >= 235 && b >= 235;
        EXPECT_TRUE(bluish || nearWhite) << "entry " << i << " rgb " << r << "," << g << "," << b;
        EXPECT_EQ(byteAt(at + 3), 0) << "entry " << i;
        // A strictly rising r + g + b orders the entries darkest first, with no two entries equal.
        EXPECT_GT(r + g + b, previousSum) << "entry " << i << " is not lighter than the one before";
        previousSum = r + g + b;
    }
    EXPECT_GE(byteAt(kPaletteOffset) - byteAt(kPaletteOffset + 2), 100) << "first entry is not a deep blue";
    const int last = kPaletteOffset + 4 * (kPaletteSize - 1);
    // fieldAt over three bytes gives 0xFFFFFF only when blue, green and red are all 255.
    EXPECT_EQ(fieldAt(last, 3), 0xFFFFFFu) << "last entry is not white";
}

TEST_F(SkyPictureBytes, EveryPixelIndexesThePalette)
{
    int outside = 0;
    // Counts bytes from the pixel offset to the end; any byte of 65 or more would index past the
    // palette.
    for (int i = kPixelOffset; i < s_bytes->size(); ++i)
        outside += byteAt(i) >= kPaletteSize ? 1 : 0;
    EXPECT_EQ(outside, 0);
}

TEST(SkyPicture, QtDecodesIt)
{
    const QImage image = skyPicture();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 480);
    // Qt keeps the 8-bit paletted BMP as an indexed image with the file's 65 colours.
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.colorCount(), kPaletteSize);
}

// The window shows the top-left 327 x 325 pixels: its corners and top-left area are open
// sky, and there are clouds somewhere inside it.
TEST(SkyPicture, VisibleCornerHasOpenSkyAndClouds)
{
    // Converted to 32-bit RGB so that pixelColor gives direct colours; the positive height stores
    // rows bottom-up, and the decoded image has y = 0 at the top, which the final depth check
    // relies on.
    const QImage image = skyPicture().convertToFormat(QImage::Format_RGB32);
    // The same margin as the palette's first-entry check: blue exceeding red by 100 or more.
    const auto isOpenSky = [](QColor c) { return c.blue() - c.red() >= 100; };

    // 326 and 324 are the last column and row of the visible 327 x 325 area.
    const struct {
        const char* name;
        int x;
        int y;
    } skySpots[] = {{"top-left", 0, 0},     {"top-right", 326, 0},     {"bottom-left", 0, 324},
                    {"bottom-right", 326, 324}, {"upper-left area", 40, 40}};
    for (const auto& spot : skySpots)
        EXPECT_TRUE(isOpenSky(image.pixelColor(spot.x, spot.y))) << spot.name;

    int cloudPixels = 0;
    // A cloud pixel is one whose red is 230 or more, counted over the visible area only.
    for (int y = 0; y < 325; ++y) {
        for (int x = 0; x < 327; ++x)
            cloudPixels += image.pixelColor(x, y).red() >= 230 ? 1 : 0;
    }
    // 327 * 325 = 106275 pixels, so with integer division the bounds are 5313 and 53137.
    EXPECT_GT(cloudPixels, 327 * 325 / 20) << "less than 5% of the visible corner is cloud";
    EXPECT_LT(cloudPixels, 327 * 325 / 2) << "the visible corner is mostly cloud";

    // Deeper blue at the top than at the bottom.
    EXPECT_LT(image.pixelColor(0, 0).red(), image.pixelColor(0, 479).red());
}

} // namespace
} // namespace morvex
