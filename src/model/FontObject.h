#pragma once

#include "model/Variant.h"

#include <cstdint>
#include <string>

namespace morvex {

// A font as the standard font object describes it: the value of a view's Font property.
class FontObject final : public ObjectValue {
public:
    // {0BE35203-8F91-11CE-9DE3-00AA004BB851} in stored byte order.
    static constexpr ClassId kClassId = {0x03, 0x52, 0xE3, 0x0B, 0x91, 0x8F, 0xCE, 0x11,
                                         0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51};

    std::u16string name;
    std::uint16_t weight = 400;          // 100 thin .. 400 normal .. 700 bold .. 900 black
    std::uint32_t sizeTenThousandths = 0; // size in 1/10000 point: 82500 is 8.25 pt
    std::uint16_t charset = 0;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    double pointSize() const noexcept { return sizeTenThousandths / 10000.0; }

    ClassId classId() const override { return kClassId; }
    std::string_view className() const override { return "Font"; }
    bool equals(const ObjectValue& other) const override;

    friend bool operator==(const FontObject& a, const FontObject& b)
    {
        return a.name == b.name && a.weight == b.weight && a.sizeTenThousandths == b.sizeTenThousandths &&
               a.charset == b.charset && a.italic == b.italic && a.underline == b.underline &&
               a.strikethrough == b.strikethrough;
    }
};

} // namespace morvex
