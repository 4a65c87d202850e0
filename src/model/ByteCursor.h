#pragma once

#include "model/Errors.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace morvex {

// Reads little-endian fields from a byte buffer front to back. Every read first checks
// that the field fits in what remains and throws SavedStateError at the field's offset
// otherwise, so no read ever leaves the buffer. Offsets count from the buffer's first byte.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Names what is being read ("value 5"); truncation messages start with it.
    void setLabel(std::string label) { m_label = std::move(label); }

    std::size_t offset() const noexcept { return m_offset; }
    std::size_t remaining() const noexcept { return m_bytes.size() - m_offset; }

    // Throws unless `size` more bytes remain; `what` names the field for the message.
    void require(std::size_t size, std::string_view what) const
    {
        if (size > remaining())
            throw SavedStateError(m_offset, "truncated: " + m_label + (m_label.empty() ? "" : " ") + std::string(what) +
                                                " needs " + std::to_string(size) + " bytes, " +
                                                std::to_string(remaining()) + " remain");
    }

    // The next `size` bytes as a view into the buffer.
    std::span<const std::uint8_t> bytes(std::size_t size, std::string_view what)
    {
        require(size, what);
        const auto out = m_bytes.subspan(m_offset, size);
        m_offset += size;
        return out;
    }

    std::uint8_t u8(std::string_view what) { return static_cast<std::uint8_t>(little(1, what)); }
    std::uint16_t u16(std::string_view what) { return static_cast<std::uint16_t>(little(2, what)); }
    std::uint32_t u32(std::string_view what) { return static_cast<std::uint32_t>(little(4, what)); }
    std::int16_t i16(std::string_view what) { return static_cast<std::int16_t>(u16(what)); }
    std::int32_t i32(std::string_view what) { return static_cast<std::int32_t>(u32(what)); }
    double f64(std::string_view what) { return std::bit_cast<double>(little(8, what)); }

private:
    // An unsigned little-endian integer of `size` (at most 8) bytes.
    std::uint64_t little(std::size_t size, std::string_view what)
    {
        const auto field = bytes(size, what);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t{field[i]} << (8 * i);
        return value;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
    std::string m_label;
};

} // namespace morvex
