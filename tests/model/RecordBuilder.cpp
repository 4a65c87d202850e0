/*
 * Implements the test record builder. Each typed writer appends little-endian bytes to one buffer
 * and notes where each field and each tagged value begins. value() routes a Variant to the
 * matching writer, and stream() puts the finished bytes behind their length. designValues() and
 * designRecord() rebuild the design record from its 23 values, so tests can swap single values and
 * compare the offsets the reader reports with the recorded starts.
 */
#include "RecordBuilder.h"

#include "model/FontObject.h"

#include <bit>
#include <memory>
#include <stdexcept>

namespace morvex::test {

// Appends the low `size` bytes of v, least significant first, so v = 0x0102 with size 2 gives
// 0x02, 0x01. It records no field start, so callers call field() before it when a field begins.
void RecordBuilder::put(std::uint64_t v, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

RecordBuilder& RecordBuilder::u8(std::uint8_t v)
{
    field();
    put(v, 1);
    return *this;
}

RecordBuilder& RecordBuilder::u16(std::uint16_t v)
{
    field();
    put(v, 2);
    return *this;
}

RecordBuilder& RecordBuilder::u32(std::uint32_t v)
{
    field();
    put(v, 4);
    return *this;
}

// The cast keeps the bit pattern, so -1 is written as FF FF FF FF.
RecordBuilder& RecordBuilder::i32(std::int32_t v)
{
    return u32(static_cast<std::uint32_t>(v));
}

RecordBuilder& RecordBuilder::raw(std::initializer_list<std::uint8_t> bytes)
{
    field();
    m_bytes.insert(m_bytes.end(), bytes);
    return *this;
}

RecordBuilder& RecordBuilder::raw(const std::vector<std::uint8_t>& bytes)
{
    field();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

RecordBuilder& RecordBuilder::zeros(std::size_t count)
{
    field();
    m_bytes.resize(m_bytes.size() + count, 0);
    return *this;
}

// The value start is the tag's own offset. It is recorded before u16 records the same offset as a
// field start, so valueStarts is always a subset of fieldStarts.
RecordBuilder& RecordBuilder::tag(std::uint16_t tag)
{
    m_values.push_back(m_bytes.size());
    return u16(tag);
}

RecordBuilder& RecordBuilder::int16(std::int16_t v)
{
    return tag(VarType::Int16).u16(static_cast<std::uint16_t>(v));
}

RecordBuilder& RecordBuilder::int32(std::int32_t v)
{
    return tag(VarType::Int32).i32(v);
}

RecordBuilder& RecordBuilder::uint32(std::uint32_t v)
{
    return tag(VarType::UInt32).u32(v);
}

RecordBuilder& RecordBuilder::double_(double v)
{
    // The eight bytes go through put after a single field() rather than through two u32 calls, so
    // a cut anywhere inside the double maps to one field start.
    tag(VarType::Double);
    field();
    put(std::bit_cast<std::uint64_t>(v), 8);
    return *this;
}

RecordBuilder& RecordBuilder::boolean(bool v)
{
    // True is stored as 0xFFFF, which reads as the 16-bit value -1.
    return tag(VarType::Bool).u16(v ? 0xFFFF : 0x0000);
}

RecordBuilder& RecordBuilder::string(std::u16string_view text)
{
    tag(VarType::String);
    field();
    // The count is in bytes, terminator included, so six characters give (6 + 1) * 2 = 14. Count,
    // characters and terminator share the one field start taken above.
    put((text.size() + 1) * 2, 4);
    for (char16_t c : text)
        put(c, 2);
    put(0, 2);
    return *this;
}

RecordBuilder& RecordBuilder::font(const FontFields& font)
{
    // The tag is followed by one field holding the 16-byte class id. Then version, charset, style,
    // weight and size each start their own field through the typed writers.
    tag(VarType::Object);
    field();
    m_bytes.insert(m_bytes.end(), FontObject::kClassId.begin(), FontObject::kClassId.end());
    u8(font.version).u16(font.charset).u8(font.style).u16(font.weight).u32(font.size);
    // The one-byte name length and the name bytes form a single field.
    field();
    put(font.name.size(), 1);
    m_bytes.insert(m_bytes.end(), font.name.begin(), font.name.end());
    return *this;
}

RecordBuilder& RecordBuilder::emptyObject()
{
    return tag(VarType::Object).zeros(16);
}

RecordBuilder& RecordBuilder::value(const Variant& v)
{
    switch (v.type()) {
    case VarType::Int16: return int16(v.asInt16());
    case VarType::Int32: return int32(v.asInt32());
    case VarType::UInt32: return uint32(v.asUInt32());
    case VarType::Double: return double_(v.asDouble());
    case VarType::Bool: return boolean(v.asBool());
    case VarType::String: return string(v.asString());
    case VarType::Object: {
        if (!v.asObject())
            return emptyObject();
        const auto* font = dynamic_cast<const FontObject*>(v.asObject().get());
        if (!font)
            throw std::invalid_argument("RecordBuilder: only fonts can be written");
        // fields starts from its defaults, so the version stays 1. style packs the three flags
        // into the bits 0x02, 0x04 and 0x08.
        FontFields fields;
        fields.charset = font->charset;
        fields.style = static_cast<std::uint8_t>((font->italic ? 0x02 : 0) | (font->underline ? 0x04 : 0) |
                                                 (font->strikethrough ? 0x08 : 0));
        fields.weight = font->weight;
        // The size is kept in ten-thousandths of a point, so 82500 is 8.25 pt.
        fields.size = font->sizeTenThousandths;
        fields.name.clear();
        for (char16_t c : font->name) {
            // A character above 0xFF has no single-byte Latin-1 form, so such names are refused
            // instead of being written.
            if (c > 0xFF)
                throw std::invalid_argument("RecordBuilder: font names are 8-bit");
            fields.name += static_cast<char>(c);
        }
        return this->font(fields);
    }
    // An Empty variant leaves the switch and reaches the throw below.
    case VarType::Empty: break;
    }
    throw std::invalid_argument("RecordBuilder: an empty variant has no stored form");
}

std::vector<std::uint8_t> RecordBuilder::stream() const
{
    std::vector<std::uint8_t> out;
    // The prefix counts only the record bytes: 268 for the design record, which makes a 272-byte
    // stream.
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(m_bytes.size() >> (8 * i)));
    out.insert(out.end(), m_bytes.begin(), m_bytes.end());
    return out;
}

const std::array<DesignValue, kSavedStateValueCount>& designValues()
{
    // Built once, on the first call. Each offset is where that value's tag starts in the design
    // record. For example, value 17's string at 158 takes 6 bytes of tag and count plus 14 of
    // text, so value 18 starts at 178. Value 22 takes a tag and 16 zero bytes, 236 + 18 = 254,
    // where value 23 starts.
    static const std::array<DesignValue, kSavedStateValueCount> values = [] {
        auto font = std::make_shared<FontObject>();
        font->name = u"Arial Black";
        font->weight = 700;
        font->sizeTenThousandths = 82500;
        return std::array<DesignValue, kSavedStateValueCount>{{
            {12, Variant::real(0.3)},
            {22, Variant::real(0.0)},
            {32, Variant::real(15.0)},
            {42, Variant::real(25.0)},
            {52, Variant::real(0.0)},
            {62, Variant::real(0.0)},
            {72, Variant::real(-5.0)},
            {82, Variant::real(1.0)},
            {92, Variant::real(1.0)},
            {102, Variant::real(1.0)},
            {112, Variant::real(0.0)},
            {122, Variant::real(0.0)},
            {132, Variant::real(0.0)},
            {142, Variant::uint32(0x00C0C0C0)},
            {148, Variant::uint32(0x00FF0000)},
            {154, Variant::boolean(true)},
            {158, Variant::string(u"Morvex")},
            {178, Variant::object(std::move(font))},
            {218, Variant::int16(1)},
            {222, Variant::real(0.5)},
            {232, Variant::boolean(false)},
            {236, Variant::nothing()},
            {254, Variant::int32(5)},
        }};
    }();
    return values;
}

RecordBuilder designRecord(const std::map<std::size_t, Variant>& replace, Extent extent)
{
    RecordBuilder record;
    // The extents are written after the version and again after the last value, so a test can make
    // the two pairs differ.
    record.version().extents(extent.width, extent.height);
    for (std::size_t i = 0; i < kSavedStateValueCount; ++i) {
        // replace is keyed from 1, hence i + 1. Keys outside 1 to 23 are never looked up, so they
        // have no effect.
        const auto swapped = replace.find(i + 1);
        record.value(swapped != replace.end() ? swapped->second : designValues()[i].value);
    }
    return record.extents(extent.width, extent.height);
}

} // namespace morvex::test
