// Checks the shipped saved-state bytes against the record layout directly, byte by
// byte, without going through any reader.

#include "resources/record/SavedStateRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace morvex {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads a little-endian 16-bit value: the byte at offset is the low half, so bytes 0x34, 0x12 give
// 0x1234. The span's operator[] does no bounds check, so offset + 1 must lie inside bytes.
std::uint16_t u16At(Bytes bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Builds a little-endian 32-bit value from two 16-bit halves, the one at offset being the low
// half; offset + 3 must lie inside bytes.
std::uint32_t u32At(Bytes bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(u16At(bytes, offset)) | (static_cast<std::uint32_t>(u16At(bytes, offset + 2)) << 16);
}

// Copies count bytes from offset into a vector so that EXPECT_EQ can compare them with an expected
// byte list and print both; offset + count must not exceed the span's size.
std::vector<std::uint8_t> slice(Bytes bytes, std::size_t offset, std::size_t count)
{
    const Bytes part = bytes.subspan(offset, count);
    return {part.begin(), part.end()};
}

// Two-byte type tags that open each tagged value; kSlots and the value tests compare the first two
// bytes of a value against one of these.
constexpr std::uint16_t kTagInt16 = 2;
constexpr std::uint16_t kTagInt32 = 3;
constexpr std::uint16_t kTagDouble = 5;
constexpr std::uint16_t kTagString = 8;
constexpr std::uint16_t kTagObject = 9;
constexpr std::uint16_t kTagBoolean = 11;
constexpr std::uint16_t kTagUint32 = 19;

// Record offsets bounding the tagged values: the three 32-bit header fields take bytes 0 to 11,
// and the repeated extents start at 260.
constexpr std::size_t kValuesBegin = 12;
constexpr std::size_t kValuesEnd = 260;

TEST(SavedStateRecord, StreamIsLengthPrefixThenRecord)
{
    const Bytes stream = savedStateStream();
    const Bytes record = savedStateRecord();
    // The stream is the record with a four-byte length in front: 4 + 268 = 272, and that prefix
    // holds 268.
    ASSERT_EQ(stream.size(), 272u);
    ASSERT_EQ(record.size(), 268u);
    EXPECT_EQ(u32At(stream, 0), 268u);
    // Pointer equality shows that the record is a view four bytes into the stream's storage, not a
    // separate copy of it.
    EXPECT_EQ(record.data(), stream.data() + 4);
}

// One expected 32-bit field of the record: its record offset and value, with a name used for
// printing and for the test's name.
struct U32Field {
    const char* name = "";
    std::size_t offset = 0;
    std::uint32_t value = 0;
};

// Found by gtest through argument-dependent lookup to print a parameter in failure messages; only
// the name is printed.
void PrintTo(const U32Field& row, std::ostream* out)
{
    *out << row.name;
}

class RecordU32Field : public testing::TestWithParam<U32Field> {};

TEST_P(RecordU32Field, HoldsValue)
{
    const U32Field& field = GetParam();
    EXPECT_EQ(u32At(savedStateRecord(), field.offset), field.value);
}

// The record opens with three 32-bit fields and closes with the two extents again at 260 and 264,
// right after the tagged values; the lambda makes each row's name the test name suffix, so names
// must be unique and made only of letters and digits.
INSTANTIATE_TEST_SUITE_P(HeaderAndTrailer, RecordU32Field,
                         testing::Values(U32Field{"Version", 0, 0x0000'0200},
                                         U32Field{"ExtentWidth", 4, 8281},
                                         U32Field{"ExtentHeight", 8, 7011},
                                         U32Field{"ExtentWidthAgain", 260, 8281},
                                         U32Field{"ExtentHeightAgain", 264, 7011}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 23 tagged values in order, each with its tag and its full size including the tag.
struct TaggedSlot {
    // The two-byte tag expected at the slot's start.
    std::uint16_t tag = 0;
    // Bytes from this slot's tag to the next slot's tag, e.g. 2 + 8 = 10 for a double, 2 + 4 = 6
    // for a 32-bit integer.
    std::size_t size = 0;
};

// The sizes add up to 248 bytes, so the values run from 12 to exactly 260; changing any size moves
// every later offset that slotOffset computes.
constexpr std::array<TaggedSlot, 23> kSlots = {{
    {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},
    {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},
    {kTagDouble, 10},  {kTagDouble, 10},  {kTagDouble, 10},  {kTagUint32, 6},   {kTagUint32, 6},
    {kTagBoolean, 4},  {kTagString, 20},  {kTagObject, 40},  {kTagInt16, 4},    {kTagDouble, 10},
    {kTagBoolean, 4},  {kTagObject, 18},  {kTagInt32, 6},
}};

// Record offset of the tag of value number `index` (1-based), from the slot sizes.
std::size_t slotOffset(std::size_t index)
{
    // Sums the sizes of the slots before index, starting from kValuesBegin: index 1 gives 12,
    // index 14 gives 12 + 13 * 10 = 142, and index 17 gives 142 + 6 + 6 + 4 = 158. index must be 1
    // to 23; 0 gives the same as 1.
    std::size_t offset = kValuesBegin;
    for (std::size_t i = 0; i + 1 < index; ++i)
        offset += kSlots[i].size;
    return offset;
}

TEST(SavedStateRecord, TaggedValuesFillTheSpaceBetweenTheExtents)
{
    const Bytes record = savedStateRecord();
    // Each tag is read where the sizes of all earlier slots put it, so a wrong size shows up as a
    // tag mismatch at the next value.
    for (std::size_t i = 1; i <= kSlots.size(); ++i)
        EXPECT_EQ(u16At(record, slotOffset(i)), kSlots[i - 1].tag) << "value " << i;
    // The last value's start plus its size must land exactly on the repeated extents: 254 + 6 =
    // 260.
    EXPECT_EQ(slotOffset(kSlots.size()) + kSlots.back().size, kValuesEnd);
}

// One expected double: its 1-based slot, looked up through slotOffset, and its value.
struct DoubleValue {
    const char* name = "";
    std::size_t index = 0; // 1-based position among the tagged values
    double value = 0.0;
};

void PrintTo(const DoubleValue& row, std::ostream* out)
{
    *out << row.name;
}

class RecordDouble : public testing::TestWithParam<DoubleValue> {};

TEST_P(RecordDouble, RoundTripsExactly)
{
    const DoubleValue& expected = GetParam();
    const Bytes record = savedStateRecord();
    const std::size_t offset = slotOffset(expected.index);
    // A wrong tag stops the test before the eight bytes after it are read as a double.
    ASSERT_EQ(u16At(record, offset), kTagDouble);

    double stored = 0.0;
    // memcpy copies the bytes in host order, so this comparison assumes a little-endian host; the
    // loop below reads the order explicitly.
    std::memcpy(&stored, record.data() + offset + 2, sizeof stored);
    EXPECT_EQ(stored, expected.value);
    // Bit-exact, so -0.0 for 0.0 or an off-by-one mantissa is caught too.
    std::uint64_t bits = 0;
    // Assembles the eight payload bytes little-endian by going from the last byte down, so the
    // byte at offset + 2 ends up as the lowest eight bits.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | record[offset + 2 + static_cast<std::size_t>(i)];
    EXPECT_EQ(bits, std::bit_cast<std::uint64_t>(expected.value));
}

// Slots 1 to 13 and 20 are the doubles in kSlots; each row's index must point at a kTagDouble
// slot, or the ASSERT above fails.
INSTANTIATE_TEST_SUITE_P(Values, RecordDouble,
                         testing::Values(DoubleValue{"V1", 1, 0.3}, DoubleValue{"V2", 2, 0.0},
                                         DoubleValue{"V3", 3, 15.0}, DoubleValue{"V4", 4, 25.0},
                                         DoubleValue{"V5", 5, 0.0}, DoubleValue{"V6", 6, 0.0},
                                         DoubleValue{"V7", 7, -5.0}, DoubleValue{"V8", 8, 1.0},
                                         DoubleValue{"V9", 9, 1.0}, DoubleValue{"V10", 10, 1.0},
                                         DoubleValue{"V11", 11, 0.0}, DoubleValue{"V12", 12, 0.0},
                                         DoubleValue{"V13", 13, 0.0}, DoubleValue{"V20", 20, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavedStateRecord, DoubleBitPatternsAreTheKnownOnes)
{
    // Guards the table above: these literals must be the IEEE-754 values the bytes hold.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(0.3), 0x3FD3'3333'3333'3333u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(-5.0), 0xC014'0000'0000'0000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(15.0), 0x402E'0000'0000'0000u);
}

// One expected integer: its 1-based slot, its payload width, and its value.
struct IntegerValue {
    const char* name = "";
    std::size_t index = 0;
    std::size_t width = 0; // bytes
    std::uint32_t value = 0;
};

void PrintTo(const IntegerValue& row, std::ostream* out)
{
    *out << row.name;
}

class RecordInteger : public testing::TestWithParam<IntegerValue> {};

TEST_P(RecordInteger, HoldsValue)
{
    const IntegerValue& expected = GetParam();
    const Bytes record = savedStateRecord();
    const std::size_t at = slotOffset(expected.index) + 2;
    // Only width 2 selects the 16-bit read; every other width reads 32 bits starting at the byte
    // after the tag.
    const std::uint32_t stored = expected.width == 2 ? u16At(record, at) : u32At(record, at);
    EXPECT_EQ(stored, expected.value);
}

// The booleans are 16-bit payloads, with true stored as 0xFFFF and false as 0; slot 19 is a 16-bit
// integer and slots 14, 15 and 23 are 32-bit.
INSTANTIATE_TEST_SUITE_P(Values, RecordInteger,
                         testing::Values(IntegerValue{"V14Uint32", 14, 4, 0x00C0'C0C0},
                                         IntegerValue{"V15Uint32", 15, 4, 0x00FF'0000},
                                         IntegerValue{"V16BooleanTrue", 16, 2, 0xFFFF},
                                         IntegerValue{"V19Int16", 19, 2, 1},
                                         IntegerValue{"V21BooleanFalse", 21, 2, 0},
                                         IntegerValue{"V23Int32", 23, 4, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavedStateRecord, LastValueIsInt32FiveEndingAtTheSecondExtent)
{
    const Bytes record = savedStateRecord();
    // Offsets are written out by hand rather than taken from slotOffset, so this cross-checks the
    // slot table: 254 is slotOffset(23), and its payload runs from 256 to 259.
    EXPECT_EQ(u16At(record, 254), kTagInt32);
    EXPECT_EQ(u32At(record, 256), 5u);
    EXPECT_EQ(256u + 4u, kValuesEnd);
}

TEST(SavedStateRecord, StringIsCountedUtf16WithTerminator)
{
    const Bytes record = savedStateRecord();
    ASSERT_EQ(slotOffset(17), 158u);
    EXPECT_EQ(u16At(record, 158), kTagString);
    // The count 14 is in bytes: six UTF-16 characters at 164 to 175 plus the two-byte zero at 176,
    // so the slot is 2 + 4 + 14 = 20 bytes and ends at 178.
    EXPECT_EQ(u32At(record, 160), 14u);
    const std::u16string text = u"Morvex";
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(u16At(record, 164 + 2 * i), text[i]) << "character " << i;
    EXPECT_EQ(u16At(record, 176), 0u);
}

TEST(SavedStateRecord, FontObjectHasClassIdAndSavedState)
{
    const Bytes record = savedStateRecord();
    // 178 = 158 + 20, the string slot's size.
    ASSERT_EQ(slotOffset(18), 178u);
    EXPECT_EQ(u16At(record, 178), kTagObject);

    // {0BE35203-8F91-11CE-9DE3-00AA004BB851}: Data1, Data2, Data3 little-endian, Data4 as written.
    const std::vector<std::uint8_t> classId = {0x03, 0x52, 0xE3, 0x0B, 0x91, 0x8F, 0xCE, 0x11,
                                               0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51};
    // Bytes 180 to 195 hold the class id; the three reads below show that its first three fields
    // are stored little-endian.
    EXPECT_EQ(slice(record, 180, 16), classId);
    EXPECT_EQ(u32At(record, 180), 0x0BE3'5203u);
    EXPECT_EQ(u16At(record, 184), 0x8F91u);
    EXPECT_EQ(u16At(record, 186), 0x11CEu);

    // After the class id the font state is packed with no padding, so the two-byte character set
    // sits at odd offset 197.
    EXPECT_EQ(record[196], 1u);            // version
    EXPECT_EQ(u16At(record, 197), 0u);     // character set
    EXPECT_EQ(record[199], 0u);            // style flags
    EXPECT_EQ(u16At(record, 200), 700u);   // weight
    EXPECT_EQ(u32At(record, 202), 82500u); // size in 1/10000 point
    // The one-byte length gives how many single-byte characters follow; the ASSERT stops before a
    // name of another length is read.
    ASSERT_EQ(record[206], 11u);           // name length
    const std::string name(reinterpret_cast<const char*>(record.data() + 207), 11);
    EXPECT_EQ(name, "Arial Black");
    // The object slot spans 178 to 217: 2 tag + 16 id + 1 + 2 + 1 + 2 + 4 + 1 + 11 = 40 bytes, as
    // kSlots states.
    EXPECT_EQ(207u + 11u, slotOffset(19));
}

TEST(SavedStateRecord, EmptyObjectIsTagAndZeroClassId)
{
    const Bytes record = savedStateRecord();
    // 236 = 218 + 4 + 10 + 4, after the 16-bit integer, the double and the boolean.
    ASSERT_EQ(slotOffset(22), 236u);
    EXPECT_EQ(u16At(record, 236), kTagObject);
    // An all-zero class id with no state after it makes this slot 2 + 16 = 18 bytes.
    EXPECT_EQ(slice(record, 238, 16), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(u16At(record, 254), kTagInt32); // nothing follows the empty class id
}

} // namespace
} // namespace morvex
