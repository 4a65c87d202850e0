#pragma once

// A background picture as the renderer takes it: a view of decoded pixels owned by the caller,
// top row first, one 0xAARRGGBB word each. Default-constructed: no picture.

#include <cstdint>

namespace morvex {

struct PicturePixels {
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = nullptr; // width * height words

    bool empty() const noexcept { return width <= 0 || height <= 0 || !pixels; }
};

} // namespace morvex
