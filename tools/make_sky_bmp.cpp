// Generates the demo window's background: a 640 x 480, 8-bit palettised BMP of a blue
// sky with soft white clouds. The window shows only the top-left 327 x 325 pixels, so
// the cloud layout is arranged around that corner.
//
// Output is deterministic: a fixed seed, a hand-written PRNG and hash, and only
// arithmetic whose results IEEE 754 pins down (+ - * / sqrt floor), so every run
// writes the same bytes.
//
// Usage: make-sky-bmp [output.bmp]   (default src/resources/sky.bmp)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvex {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPaletteSize = 65;
constexpr int kTopLevel = kPaletteSize - 1;

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPaletteBytes = kPaletteSize * 4;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteBytes;
constexpr std::uint32_t kRowStride = kWidth; // 640 is already a multiple of 4
constexpr std::uint32_t kImageSize = kRowStride * kHeight;
constexpr std::uint32_t kFileSize = kPixelOffset + kImageSize;
static_assert(kPixelOffset == 314);
static_assert(kRowStride % 4 == 0);
static_assert(kFileSize == 307514);

constexpr std::int32_t kPixelsPerMetreX = 3790;
constexpr std::int32_t kPixelsPerMetreY = 3780;

constexpr std::uint64_t kSeed = 0x5EED'C10D'5B1E'2024ULL;

class SkyWriteError : public std::runtime_error {
public:
    explicit SkyWriteError(const std::string& what) : std::runtime_error(what) {}
};

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// SplitMix64: small, well mixed, and fully specified here, unlike the standard
// library's distributions.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        m_state += 0x9E37'79B9'7F4A'7C15ULL;
        return mix(m_state);
    }

    // Uniform in [0, 1) from the top 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

    static std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state = 0;
};

// Value noise on an integer lattice with quintic interpolation, and fractal sums of it.
class ValueNoise {
public:
    explicit ValueNoise(std::uint64_t seed) : m_seed(seed) {}

    // In [0, 1].
    double at(double x, double y) const
    {
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const auto ix = static_cast<std::int64_t>(fx);
        const auto iy = static_cast<std::int64_t>(fy);
        const double u = fade(x - fx);
        const double v = fade(y - fy);
        const double top = lerp(lattice(ix, iy), lattice(ix + 1, iy), u);
        const double bottom = lerp(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), u);
        return lerp(top, bottom, v);
    }

    // Fractional Brownian motion, normalised to [0, 1]. Each octave is shifted so the
    // lattices of successive octaves do not line up.
    double fbm(double x, double y, int octaves, double gain = 0.5) const
    {
        double sum = 0.0;
        double amplitude = 1.0;
        double total = 0.0;
        for (int i = 0; i < octaves; ++i) {
            sum += amplitude * at(x + 17.31 * i, y - 9.77 * i);
            total += amplitude;
            amplitude *= gain;
            x *= 2.03;
            y *= 2.03;
        }
        return sum / total;
    }

private:
    static double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

    double lattice(std::int64_t ix, std::int64_t iy) const
    {
        const std::uint64_t key = m_seed ^ (static_cast<std::uint64_t>(ix) * 0x8CB9'2BA7'2F3D'8DD7ULL)
            ^ (static_cast<std::uint64_t>(iy) * 0xD6E8'FEB8'6659'FD93ULL);
        return static_cast<double>(SplitMix64::mix(key) >> 11) * 0x1.0p-53;
    }

    std::uint64_t m_seed = 0;
};

// One round puff of a cumulus cloud.
struct Puff {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

// A heap of puffs resting on a flat base, like a fair-weather cumulus.
struct Cumulus {
    double baseY = 0.0;
    std::vector<Puff> puffs;
};

Cumulus makeCumulus(SplitMix64& rng, double centreX, double baseY, double width, double height)
{
    Cumulus cloud;
    cloud.baseY = baseY;
    // A row of puffs along the base, biggest in the middle, then smaller tiers stacked
    // on the middle ones and turrets on top: an uneven dome with a flat bottom.
    const int count = 6 + static_cast<int>(rng.unit() * 3.0);
    for (int i = 0; i < count; ++i) {
        const double s = (static_cast<double>(i) + rng.range(0.3, 0.7)) / count * 2.0 - 1.0;
        const double dome = 1.0 - s * s;
        const double radius = height * (0.28 + 0.32 * dome) * rng.range(0.85, 1.1);
        Puff puff{centreX + s * width * 0.5, baseY - radius * 0.55, radius};
        cloud.puffs.push_back(puff);
        double rise = height * 0.7 * dome * rng.range(0.5, 1.0);
        while (rise > puff.radius * 0.5) {
            const double r = puff.radius * rng.range(0.8, 0.95);
            puff = {puff.x + r * rng.range(-0.35, 0.35), puff.y - puff.radius * 0.6, r};
            cloud.puffs.push_back(puff);
            rise -= puff.radius * 0.6;
        }
        // Turrets sit on the top puff's upper rim.
        const double along = rng.range(-0.6, 0.6);
        cloud.puffs.push_back({puff.x + along * puff.radius, puff.y - puff.radius * 0.55,
                               puff.radius * rng.range(0.45, 0.65)});
    }
    return cloud;
}

class SkyPainter {
public:
    SkyPainter()
        : m_shape(kSeed), m_detail(kSeed ^ 0xA5A5'A5A5'0000'0001ULL), m_warp(kSeed ^ 0x0F0F'F0F0'1234'5678ULL)
    {
        SplitMix64 rng(kSeed);
        // Inside the visible corner: one main cumulus left of centre and a smaller one
        // higher on the right, leaving open sky along the top-left and at the corners.
        m_cumuli.push_back(makeCumulus(rng, 150.0, 255.0, 190.0, 85.0));
        m_cumuli.push_back(makeCumulus(rng, 270.0, 120.0, 90.0, 40.0));
        // Beyond it, more cumulus, flatter toward the horizon.
        m_cumuli.push_back(makeCumulus(rng, 500.0, 230.0, 200.0, 90.0));
        m_cumuli.push_back(makeCumulus(rng, 430.0, 425.0, 250.0, 75.0));
        m_cumuli.push_back(makeCumulus(rng, 70.0, 462.0, 190.0, 55.0));
    }

    // Brightness in [0, 1] along the palette ramp (0 deep blue, 1 white).
    double level(double x, double y) const
    {
        const double sky = skyLevel(y);
        const Sample here = sample(x, y);
        if (here.density <= 0.0)
            return sky;

        // Light comes from the upper left: a point is lit where the cloud thins out
        // toward the sun and shaded where more cloud lies that way.
        const double sunward = 0.5 * (sample(x - 5.0, y - 7.0).field + sample(x - 10.0, y - 14.0).field);
        const double facing = clamp01(0.7 + (here.field - sunward) * 0.8);
        // Undersides sit in the cloud's own shadow.
        const double brightness = clamp01(facing * (1.0 - 0.6 * here.underside));
        const double cloudLevel = 0.70 + 0.30 * brightness;
        return lerp(sky, cloudLevel, here.density);
    }

private:
    struct Sample {
        double field = 0.0;     // unclamped cloud field, larger inside
        double density = 0.0;   // opacity in [0, 1]
        double underside = 0.0; // 1 near a cumulus base, 0 high up
    };

    static double skyLevel(double y)
    {
        // Deepest at the zenith, paling toward the horizon and faster near it.
        const double t = y / (kHeight - 1);
        return 0.06 + 0.30 * t + 0.16 * t * t * t;
    }

    Sample sample(double x, double y) const
    {
        // Warp the sample point so edges billow instead of following the puff circles.
        const double wx = x + 18.0 * (m_warp.fbm(x / 60.0, y / 60.0, 4) - 0.5);
        const double wy = y + 18.0 * (m_warp.fbm(x / 60.0 + 31.7, y / 60.0 - 12.3, 4) - 0.5);
        const double detail = m_detail.fbm(wx / 18.0, wy / 18.0, 5) - 0.5;

        double heap = 0.0;
        double underside = 0.0;
        for (const Cumulus& cloud : m_cumuli) {
            double field = 0.0;
            for (const Puff& puff : cloud.puffs) {
                const double dx = wx - puff.x;
                const double dy = wy - puff.y;
                const double q = (dx * dx + dy * dy) / (puff.radius * puff.radius);
                if (q < 1.0)
                    field += (1.0 - q) * (1.0 - q);
            }
            // Flat, soft underside.
            field *= smoothstep(cloud.baseY + 6.0, cloud.baseY - 16.0, wy);
            if (field > heap) {
                heap = field;
                underside = smoothstep(cloud.baseY - 40.0, cloud.baseY - 4.0, wy);
            }
        }
        const double cumulusField = heap + 0.55 * detail;
        const double cumulus = smoothstep(0.18, 0.52, cumulusField);

        // Thin scattered cloud from stretched fractal noise.
        const double streak = m_shape.fbm(wx / 150.0, wy / 55.0, 6, 0.55) + 0.25 * detail;
        const double scatter = smoothstep(0.58, 0.80, streak) * 0.7 * openSkyMask(x, y);

        if (cumulus >= scatter)
            return {cumulusField, cumulus, underside};
        return {streak, scatter, 0.0};
    }

    // Thins the scattered cloud over the visible corner's top-left and its four corners.
    // The clearings are ellipses stretched like the cloud streaks so they do not show.
    static double openSkyMask(double x, double y)
    {
        struct Clearing {
            double x = 0.0;
            double y = 0.0;
            double radiusX = 0.0;
            double radiusY = 0.0;
        };
        constexpr std::array<Clearing, 4> clearings = {{
            {0.0, 0.0, 170.0, 90.0},
            {326.0, 0.0, 120.0, 50.0},
            {0.0, 324.0, 120.0, 50.0},
            {326.0, 324.0, 120.0, 50.0},
        }};
        double mask = 1.0;
        for (const Clearing& c : clearings) {
            const double dx = (x - c.x) / c.radiusX;
            const double dy = (y - c.y) / c.radiusY;
            mask = std::min(mask, smoothstep(0.4, 1.3, std::sqrt(dx * dx + dy * dy)));
        }
        return mask;
    }

    ValueNoise m_shape;
    ValueNoise m_detail;
    ValueNoise m_warp;
    std::vector<Cumulus> m_cumuli;
};

// Deep sky blue through lighter blues to white; every entry has blue >= green >= red.
std::array<std::array<std::uint8_t, 3>, kPaletteSize> makePalette()
{
    struct Stop {
        double at = 0.0;
        Rgb colour;
    };
    constexpr std::array<Stop, 5> stops = {{
        {0.00, {24.0, 92.0, 182.0}},
        {0.35, {72.0, 142.0, 218.0}},
        {0.65, {150.0, 196.0, 240.0}},
        {0.85, {208.0, 228.0, 250.0}},
        {1.00, {255.0, 255.0, 255.0}},
    }};
    std::array<std::array<std::uint8_t, 3>, kPaletteSize> palette{};
    for (int i = 0; i < kPaletteSize; ++i) {
        const double t = static_cast<double>(i) / kTopLevel;
        std::size_t k = 1;
        while (k + 1 < stops.size() && t > stops[k].at)
            ++k;
        const Stop& lo = stops[k - 1];
        const Stop& hi = stops[k];
        const double f = (t - lo.at) / (hi.at - lo.at);
        const auto channel = [f](double a, double b) {
            return static_cast<std::uint8_t>(std::floor(lerp(a, b, f) + 0.5));
        };
        palette[i] = {channel(lo.colour.r, hi.colour.r), channel(lo.colour.g, hi.colour.g),
                      channel(lo.colour.b, hi.colour.b)};
    }
    return palette;
}

// 8 x 8 Bayer matrix: ordered dithering between neighbouring palette entries hides
// the steps of a 65-level ramp.
constexpr std::array<std::array<int, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

std::vector<std::uint8_t> paintIndices()
{
    const SkyPainter painter;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double level = clamp01(painter.level(x, y)) * kTopLevel;
            const double threshold = (kBayer[y % 8][x % 8] + 0.5) / 64.0;
            const int index = std::min(kTopLevel, static_cast<int>(std::floor(level + threshold)));
            indices[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(index);
        }
    }
    return indices;
}

class ByteWriter {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::vector<std::uint8_t> encodeBmp(const std::vector<std::uint8_t>& indices)
{
    ByteWriter out;
    // BITMAPFILEHEADER
    out.u8('B');
    out.u8('M');
    out.u32(kFileSize);
    out.u16(0); // reserved
    out.u16(0); // reserved
    out.u32(kPixelOffset);
    // BITMAPINFOHEADER
    out.u32(kInfoHeaderSize);
    out.i32(kWidth);
    out.i32(kHeight); // positive: rows stored bottom-up
    out.u16(1);       // planes
    out.u16(8);       // bits per pixel
    out.u32(0);       // uncompressed
    out.u32(kImageSize);
    out.i32(kPixelsPerMetreX);
    out.i32(kPixelsPerMetreY);
    out.u32(kPaletteSize); // colours used
    out.u32(0);            // all colours important
    // Palette entries are blue, green, red, reserved.
    for (const auto& rgb : makePalette()) {
        out.u8(rgb[2]);
        out.u8(rgb[1]);
        out.u8(rgb[0]);
        out.u8(0);
    }
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x)
            out.u8(indices[static_cast<std::size_t>(y) * kWidth + x]);
    }
    if (out.bytes().size() != kFileSize)
        throw SkyWriteError("encoding sky BMP: produced " + std::to_string(out.bytes().size())
                            + " bytes, expected " + std::to_string(kFileSize));
    return out.bytes();
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw SkyWriteError("opening '" + path + "' for writing failed");
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw SkyWriteError("writing " + std::to_string(bytes.size()) + " bytes to '" + path + "' failed");
}

} // namespace
} // namespace morvex

int main(int argc, char* argv[])
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [output.bmp]\n", argv[0]);
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : "src/resources/sky.bmp";
    try {
        morvex::writeFile(path, morvex::encodeBmp(morvex::paintIndices()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sky-bmp: %s\n", e.what());
        return 1;
    }
    return 0;
}
