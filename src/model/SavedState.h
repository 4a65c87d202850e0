#pragma once

// The text view's saved-state record: what the window design hands the view at creation.
// Layout (little-endian): version 0x200, extent width and height in HIMETRIC, 23 tagged
// values, the extents again. In the design the record is preceded by its length as a
// 32-bit count.

#include "model/Variant.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace morvex {

inline constexpr std::uint32_t kSavedStateVersion = 0x200;
inline constexpr std::size_t kSavedStateValueCount = 23;

struct TaggedValue {
    std::size_t offset = 0; // where the value's tag starts in the record
    Variant value;
};

struct SavedState {
    std::uint32_t version = kSavedStateVersion;
    std::int32_t extentWidth = 0;  // HIMETRIC (1/100 mm)
    std::int32_t extentHeight = 0;
    std::array<TaggedValue, kSavedStateValueCount> values;
};

// Reads a record exactly (no bytes before or after it). Throws SavedStateError naming the
// offset and what was wrong; never reads outside the buffer.
SavedState readSavedState(std::span<const std::uint8_t> record);

// Reads the 32-bit length prefix, checks it against the bytes that follow, then the record.
// Offsets (of values and in errors) still count from the record's first byte, so a record
// reads the same in both forms; a wrong length prefix is reported at offset 0.
SavedState readSavedStateStream(std::span<const std::uint8_t> stream);

} // namespace morvex
