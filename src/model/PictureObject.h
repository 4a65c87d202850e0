#pragma once

#include "model/Variant.h"

#include <cstdint>
#include <vector>

namespace morvex {

// A picture for a view's Picture property: decoded pixels, top row first, 0xAARRGGBB.
class PictureObject final : public ObjectValue {
public:
    // {7BF80981-BF32-101A-8BBB-00AA00300CAB} in stored byte order.
    static constexpr ClassId kClassId = {0x81, 0x09, 0xF8, 0x7B, 0x32, 0xBF, 0x1A, 0x10,
                                         0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB};

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    ClassId classId() const override { return kClassId; }
    std::string_view className() const override { return "Picture"; }
    bool equals(const ObjectValue& other) const override
    {
        const auto* picture = dynamic_cast<const PictureObject*>(&other);
        return picture && picture->width == width && picture->height == height && picture->pixels == pixels;
    }
};

} // namespace morvex
