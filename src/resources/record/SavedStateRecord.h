#pragma once

// The text view's saved state as the demo ships it: a 4-byte little-endian length
// followed by the record that the view reads back when it is created.

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvex {

inline constexpr std::size_t kSavedStateRecordSize = 268;
inline constexpr std::size_t kSavedStateStreamSize = 4 + kSavedStateRecordSize;

// Length prefix plus record (272 bytes).
std::span<const std::uint8_t> savedStateStream();

// The record alone (268 bytes), a view into savedStateStream() after its prefix.
std::span<const std::uint8_t> savedStateRecord();

} // namespace morvex
