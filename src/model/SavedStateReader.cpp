/*
 * Parses the view's saved-state record from a byte span into a SavedState and refuses malformed
 * values with a SavedStateError that carries a byte offset. RecordReader moves one ByteCursor
 * through the header, the 23 tagged values and the repeated extents, in that fixed order. Before
 * each value it sets a label, so every value-level failure names the value it occurred in. Strings
 * become UTF-16 text; objects become Nothing or a FontObject, and any other class is refused.
 * readSavedStateStream checks the length prefix and then hands the rest to the same reader.
 */
#include "model/SavedState.h"

#include "model/ByteCursor.h"
#include "model/Errors.h"
#include "model/FontObject.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

// Reading rules beyond the field layout:
// - A string's byte count includes its 2-byte terminator: it must be even and at least 2,
//   the last character must be zero and no earlier one may be (a zero inside the text is
//   refused rather than cutting the text short).
// - A font's style byte: 0x02 italic, 0x04 underline, 0x08 strikethrough. The other bits
//   (0x01 is a bold marker that the weight already carries) are ignored.
// - A boolean is -1 or 0; anything else is refused.
// - Values are read as stored. Whether they suit their property is checked when a state
//   is restored (TextViewProperties::restore), not here.

namespace morvex {
namespace {

// Stored doubles are taken as IEEE-754 binary64, so a platform whose double has another layout
// fails to build rather than misreading them.
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "doubles are stored as IEEE-754 binary64");

// Record layout.
constexpr std::size_t kVersionSize = 4;
constexpr std::size_t kExtentPairSize = 8;
// The version (4 bytes) plus width and height (4 each) make 12, where the tag of value 1 starts.
constexpr std::size_t kHeaderSize = kVersionSize + kExtentPairSize;
static_assert(kHeaderSize == 12, "the first tagged value starts at offset 12");
// Dropped with subspan in readSavedStateStream, so offsets still count from the record's first
// byte.
constexpr std::size_t kStreamPrefixSize = 4;

// Tagged values.
constexpr std::size_t kStringTerminatorSize = 2;
constexpr std::size_t kClassIdSize = 16;
static_assert(sizeof(ClassId) == kClassIdSize);
// Stored booleans use all bits set for true: -1 is true and 0 is false.
constexpr std::int16_t kStoredTrue = -1;
constexpr std::int16_t kStoredFalse = 0;

// The standard font's own saved state: version, charset, style, weight, size, name length,
// then the name.
constexpr std::uint8_t kFontStateVersion = 1;
constexpr std::uint8_t kFontItalic = 0x02;
constexpr std::uint8_t kFontUnderline = 0x04;
constexpr std::uint8_t kFontStrikethrough = 0x08;

// Upper-case hex, zero-padded to at least digits characters: hex(0x200, 8) gives "00000200"; a
// wider value prints in full.
std::string hex(std::uint64_t value, int digits)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buffer;
}

// "{0BE35203-8F91-11CE-9DE3-00AA004BB851}" from the stored byte order (the first three
// groups little-endian, the last eight bytes as stored).
std::string formatClassId(const ClassId& id)
{
    // Assembles size bytes starting at at as a little-endian number: bytes 01 02 give 0x0201.
    auto le = [&](std::size_t at, std::size_t size) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i)
            v |= std::uint64_t{id[at + i]} << (8 * i);
        return v;
    };
    std::string text = "{" + hex(le(0, 4), 8) + "-" + hex(le(4, 2), 4) + "-" + hex(le(6, 2), 4) + "-";
    // The last two groups: bytes 8 and 9, a hyphen, then bytes 10 to 15, each byte as two hex
    // digits in stored order.
    for (std::size_t i = 8; i < 16; ++i) {
        if (i == 10)
            text += '-';
        text += hex(id[i], 2);
    }
    return text + "}";
}

// Pairs the cursor with m_label, the name of the value being read, so fail can prefix every
// value-level error with it.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> record) : m_in(record) {}

    SavedState read()
    {
        // Each read advances the cursor, so the order of these reads is the record's layout;
        // reordering them changes what is parsed.
        SavedState state;
        state.version = m_in.u32("version");
        // Reported at offset 0, where the version field begins, rather than at the cursor's
        // position after it.
        if (state.version != kSavedStateVersion)
            throw SavedStateError(0, "version 0x" + hex(state.version, 8) + " is not the supported 0x" +
                                         hex(kSavedStateVersion, 8));
        state.extentWidth = m_in.i32("extent width");
        state.extentHeight = m_in.i32("extent height");

        for (std::size_t i = 0; i < kSavedStateValueCount; ++i) {
            // Values are counted from 1 in messages; the same label is passed to the cursor before
            // each value is read.
            m_label = "value " + std::to_string(i + 1);
            m_in.setLabel(m_label);
            // The tag's offset is kept so that restore can point its errors at the value that
            // failed normalisation.
            state.values[i].offset = m_in.offset();
            state.values[i].value = readValue();
        }

        // Cleared so that errors in the trailing extents do not name value 23.
        m_in.setLabel({});
        checkRepeatedExtent("extent width", state.extentWidth);
        checkRepeatedExtent("extent height", state.extentHeight);
        // An exact length is required: a record with extra bytes is refused, not truncated.
        if (m_in.remaining() != 0)
            throw SavedStateError(m_in.offset(), std::to_string(m_in.remaining()) + " trailing bytes after the record");
        return state;
    }

private:
    // Only value-level failures go through fail; the header and trailer checks throw directly,
    // without the label.
    [[noreturn]] void fail(std::size_t at, const std::string& what) const
    {
        throw SavedStateError(at, m_label + ": " + what);
    }

    void checkRepeatedExtent(std::string_view name, std::int32_t first)
    {
        // Taken before the read, so the error points at the repeated field's first byte.
        const std::size_t at = m_in.offset();
        const std::int32_t again = m_in.i32("repeated " + std::string(name));
        if (again != first)
            throw SavedStateError(at, "repeated " + std::string(name) + " " + std::to_string(again) +
                                          " differs from the leading " + std::to_string(first));
    }

    // A count of bytes that the record must still hold; checked before anything is read
    // or allocated for it.
    void requireCounted(std::size_t at, std::string_view name, std::size_t count) const
    {
        // For example, a count of 40 with 30 bytes left fails at the count's own offset, and the
        // message names both numbers.
        if (count > m_in.remaining())
            fail(at, std::string(name) + " " + std::to_string(count) + " runs past the end of the record (" +
                         std::to_string(m_in.remaining()) + " bytes remain)");
    }

    Variant readValue()
    {
        const std::size_t tagAt = m_in.offset();
        const std::uint16_t tag = m_in.u16("tag");
        // The tag is cast to VarType without a range check; a tag matching no case, like an Empty
        // tag, leaves the switch and reaches the unknown-tag error.
        switch (static_cast<VarType>(tag)) {
        case VarType::Int16: return Variant::int16(m_in.i16("(16-bit integer)"));
        case VarType::Int32: return Variant::int32(m_in.i32("(32-bit integer)"));
        case VarType::UInt32: return Variant::uint32(m_in.u32("(unsigned 32-bit integer)"));
        case VarType::Double: return Variant::real(m_in.f64("(double)"));
        case VarType::Bool: return Variant::boolean(readBool());
        case VarType::String: return Variant::string(readString());
        case VarType::Object: return readObject();
        case VarType::Empty: break;
        }
        fail(tagAt, "unknown tag " + std::to_string(tag));
    }

    bool readBool()
    {
        const std::size_t at = m_in.offset();
        const std::int16_t stored = m_in.i16("(boolean)");
        if (stored != kStoredTrue && stored != kStoredFalse)
            fail(at, "boolean " + std::to_string(stored) + " is neither -1 (true) nor 0 (false)");
        return stored == kStoredTrue;
    }

    std::u16string readString()
    {
        const std::size_t countAt = m_in.offset();
        const std::uint32_t count = m_in.u32("string byte count");
        // Checked before the terminator and odd-count tests, so an oversized count is reported as
        // oversized even when it is also odd.
        requireCounted(countAt, "string byte count", count);
        if (count < kStringTerminatorSize)
            fail(countAt, "string byte count " + std::to_string(count) + " leaves no room for the terminator");
        if (count % 2 != 0)
            fail(countAt, "string byte count " + std::to_string(count) + " is odd");

        const std::size_t dataAt = m_in.offset();
        const auto data = m_in.bytes(count, "string");
        // The number of characters before the terminator: a count of 8 holds 4 UTF-16 units, so
        // length is 3 and the fourth unit must be zero.
        const std::size_t length = count / 2 - 1;
        std::u16string text;
        text.reserve(length);
        for (std::size_t i = 0; i <= length; ++i) {
            // Each unit is two bytes, low byte first.
            const auto c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            if (i == length) {
                if (c != 0)
                    fail(dataAt + 2 * i, "string is not terminated: its last character is U+" + hex(c, 4));
            } else if (c == 0) {
                fail(dataAt + 2 * i, "string has a terminator at character " + std::to_string(i) + " of " +
                                         std::to_string(length));
            } else {
                text.push_back(c);
            }
        }
        return text;
    }

    Variant readObject()
    {
        const std::size_t idAt = m_in.offset();
        const auto stored = m_in.bytes(kClassIdSize, "class id");
        ClassId id{};
        std::copy(stored.begin(), stored.end(), id.begin());
        if (id == ClassId{})
            return Variant::nothing();
        // A font's own state follows its class id directly; any other class is refused at the id's
        // offset.
        if (id == FontObject::kClassId)
            return Variant::object(readFont());
        fail(idAt, "object of unknown class " + formatClassId(id));
    }

    std::shared_ptr<FontObject> readFont()
    {
        const std::size_t versionAt = m_in.offset();
        const std::uint8_t version = m_in.u8("font version");
        if (version != kFontStateVersion)
            fail(versionAt, "font version " + std::to_string(version) + " is not the supported " +
                                std::to_string(kFontStateVersion));

        auto font = std::make_shared<FontObject>();
        font->charset = m_in.u16("font charset");
        // Each style bit is tested on its own, so a style byte of 0x06 gives italic and underline.
        const std::uint8_t style = m_in.u8("font style");
        font->italic = (style & kFontItalic) != 0;
        font->underline = (style & kFontUnderline) != 0;
        font->strikethrough = (style & kFontStrikethrough) != 0;
        font->weight = m_in.u16("font weight");
        // Not range-checked here; normalizeFont later refuses a size of 0 or one above 16383.5
        // points.
        font->sizeTenThousandths = m_in.u32("font size");

        const std::size_t lengthAt = m_in.offset();
        // A single byte, so a stored font name has at most 255 characters.
        const std::uint8_t length = m_in.u8("font name length");
        requireCounted(lengthAt, "font name length", length);
        const auto name = m_in.bytes(length, "font name");
        // 8-bit Latin-1: each byte is the code point of its character.
        font->name.assign(name.begin(), name.end());
        return font;
    }

    ByteCursor m_in;
    // The name of the value currently being read, prefixed to every fail message.
    std::string m_label;
};

} // namespace

SavedState readSavedState(std::span<const std::uint8_t> record)
{
    return RecordReader(record).read();
}

SavedState readSavedStateStream(std::span<const std::uint8_t> stream)
{
    ByteCursor in(stream);
    // The prefix must equal the count of every byte after it: a prefix of 100 followed by 104
    // bytes is refused.
    const std::uint32_t length = in.u32("stream length prefix");
    if (length != in.remaining())
        throw SavedStateError(0, "stream length prefix says " + std::to_string(length) + " record bytes, " +
                                     std::to_string(in.remaining()) + " follow");
    return readSavedState(stream.subspan(kStreamPrefixSize));
}

} // namespace morvex
