#pragma once

// Assembles saved-state records field by field for tests: well-formed ones through the
// typed methods, hostile ones through the raw ones. It remembers where each field and each
// tagged value starts, so a test can say at which offset the reader must complain.

#include "model/SavedState.h"
#include "model/Variant.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::test {

// The standard font's saved state as stored, so that tests can also write what the reader refuses.
struct FontFields {
    std::uint8_t version = 1;
    std::uint16_t charset = 0;
    std::uint8_t style = 0; // 0x02 italic, 0x04 underline, 0x08 strikethrough
    std::uint16_t weight = 400;
    std::uint32_t size = 120000; // 1/10000 pt
    std::string name = "Arial";  // 8-bit Latin-1 bytes
};

class RecordBuilder {
public:
    // Raw fields, little-endian. Each call is one field.
    RecordBuilder& u8(std::uint8_t v);
    RecordBuilder& u16(std::uint16_t v);
    RecordBuilder& u32(std::uint32_t v);
    RecordBuilder& i32(std::int32_t v);
    RecordBuilder& raw(std::initializer_list<std::uint8_t> bytes);
    RecordBuilder& raw(const std::vector<std::uint8_t>& bytes);
    RecordBuilder& zeros(std::size_t count);

    // Header and trailer fields.
    RecordBuilder& version(std::uint32_t v = kSavedStateVersion) { return u32(v); }
    RecordBuilder& extents(std::int32_t width, std::int32_t height) { return i32(width).i32(height); }

    // A value's tag; starts a new tagged value.
    RecordBuilder& tag(std::uint16_t tag);
    RecordBuilder& tag(VarType type) { return tag(static_cast<std::uint16_t>(type)); }

    // Whole tagged values.
    RecordBuilder& int16(std::int16_t v);
    RecordBuilder& int32(std::int32_t v);
    RecordBuilder& uint32(std::uint32_t v);
    RecordBuilder& double_(double v);
    RecordBuilder& boolean(bool v);
    // Byte count (terminator included) and characters are one field.
    RecordBuilder& string(std::u16string_view text);
    RecordBuilder& font(const FontFields& font);
    RecordBuilder& emptyObject();
    // Any variant the record can hold; a font object is written with version 1.
    RecordBuilder& value(const Variant& v);

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    // The record behind its 32-bit length prefix.
    std::vector<std::uint8_t> stream() const;

    // Where each field written so far starts, in order.
    const std::vector<std::size_t>& fieldStarts() const { return m_fields; }
    // Where each tagged value's tag starts, in order.
    const std::vector<std::size_t>& valueStarts() const { return m_values; }

private:
    void field() { m_fields.push_back(m_bytes.size()); }
    void put(std::uint64_t v, std::size_t size);

    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_fields;
    std::vector<std::size_t> m_values;
};

struct Extent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
// The view's extent in the window design, in HIMETRIC: 4695 x 3975 twips.
inline constexpr Extent kDesignExtent{8281, 7011};

// The design's 23 values, each with its offset in the design record.
struct DesignValue {
    std::size_t offset = 0;
    Variant value;
};
const std::array<DesignValue, kSavedStateValueCount>& designValues();

// The design record (268 bytes). `replace` swaps values, keyed by their number (1 to 23),
// for others before they are written.
RecordBuilder designRecord(const std::map<std::size_t, Variant>& replace = {}, Extent extent = kDesignExtent);

} // namespace morvex::test
