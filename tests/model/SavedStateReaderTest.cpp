/*
 * Tests readSavedState and readSavedStateStream on records the RecordBuilder writes. The tests
 * cover the design record's exact layout, reading each value back at its offset, extreme numbers,
 * UTF-16 strings, font fields, and the refusal of every truncation and of a table of hostile
 * records. Each refusal must be a SavedStateError carrying the offset of the field at fault, so
 * the builder's recorded field starts double as expected error offsets. The stream form must agree
 * with its 32-bit length prefix and still reports offsets within the record, not the stream.
 */
#include "model/Errors.h"
#include "model/FontObject.h"
#include "model/PictureObject.h"
#include "RecordBuilder.h"
#include "model/SavedState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace morvex;
using namespace morvex::test;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Made of twelve header bytes, the 23 values ending at 260, and the repeated eight-byte extents.
constexpr std::size_t kDesignSize = 268;

// Overwrites a copy from `at` onward. The patch must fit inside the bytes, because the copy does
// not grow the vector.
Bytes patched(Bytes bytes, std::size_t at, const Bytes& with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Little-endian, as the record stores it, so 268 gives 0x0C, 0x01, 0, 0.
Bytes le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// The record with `first` written in place of value 1 and the design's other values after it.
Bytes withFirstValue(const std::function<void(RecordBuilder&)>& first)
{
    // Mirrors designRecord, but the caller writes value 1 with any builder calls, malformed ones
    // included. Values 2 to 23 and both extent pairs keep their design form.
    RecordBuilder record;
    record.version().extents(kDesignExtent.width, kDesignExtent.height);
    first(record);
    for (std::size_t i = 1; i < kSavedStateValueCount; ++i)
        record.value(designValues()[i].value);
    return record.extents(kDesignExtent.width, kDesignExtent.height).bytes();
}

// Throws instead of returning null, so a test expecting a font stops with an error if the value
// holds another object.
const FontObject& fontOf(const Variant& v)
{
    const auto* font = dynamic_cast<const FontObject*>(v.asObject().get());
    if (!font)
        throw std::logic_error("not a font");
    return *font;
}

// Offsets are compared as well as values, so two reads agree only if they place every value at the
// same record position.
void expectSameState(const SavedState& a, const SavedState& b)
{
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.extentWidth, b.extentWidth);
    EXPECT_EQ(a.extentHeight, b.extentHeight);
    for (std::size_t i = 0; i < kSavedStateValueCount; ++i) {
        EXPECT_EQ(a.values[i].offset, b.values[i].offset) << "value " << i + 1;
        EXPECT_EQ(a.values[i].value, b.values[i].value) << "value " << i + 1;
    }
}

TEST(SavedStateReader, DesignRecordHasTheDesignLayout)
{
    const RecordBuilder record = designRecord();
    const Bytes& bytes = record.bytes();
    ASSERT_EQ(bytes.size(), kDesignSize);

    // Value 17: tag 8, byte count 14 for six characters and the terminator.
    EXPECT_EQ(Bytes(bytes.begin() + 158, bytes.begin() + 164), (Bytes{0x08, 0x00, 0x0E, 0x00, 0x00, 0x00}));
    // Each UTF-16 character takes two bytes, and the first one starts right after the 6 bytes of
    // tag and count.
    EXPECT_EQ(bytes[164], 'M');
    // The last character 'x' at 174 and its two-byte terminator end the string at 178, where value
    // 18 starts.
    EXPECT_EQ(Bytes(bytes.begin() + 174, bytes.begin() + 178), (Bytes{'x', 0, 0, 0}));
    // Value 18: the font's class id, version 1, charset 0, style 0, weight 700, 82500, 11 chars.
    EXPECT_EQ(Bytes(bytes.begin() + 180, bytes.begin() + 196),
              Bytes(FontObject::kClassId.begin(), FontObject::kClassId.end()));
    EXPECT_EQ(Bytes(bytes.begin() + 196, bytes.begin() + 207),
              (Bytes{0x01, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x44, 0x42, 0x01, 0x00, 0x0B}));
    EXPECT_EQ(std::string(bytes.begin() + 207, bytes.begin() + 218), "Arial Black");
    // Value 22: tag 9 and sixteen zero bytes, nothing more; value 23 follows at once.
    EXPECT_EQ(Bytes(bytes.begin() + 236, bytes.begin() + 238), (Bytes{0x09, 0x00}));
    EXPECT_EQ(Bytes(bytes.begin() + 238, bytes.begin() + 254), Bytes(16, 0));
    // Value 23, int32 5, starts at 254, right after the sixteen zero bytes, with no extra field
    // for the classless object.
    EXPECT_EQ(Bytes(bytes.begin() + 254, bytes.begin() + 260), (Bytes{0x03, 0x00, 0x05, 0x00, 0x00, 0x00}));
    // The extents again at 260.
    EXPECT_EQ(Bytes(bytes.begin() + 260, bytes.end()), Bytes(bytes.begin() + 4, bytes.begin() + 12));
    const Bytes stream = record.stream();
    // The prefix holds the record length without counting its own four bytes.
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), le32(kDesignSize));
    EXPECT_EQ(Bytes(stream.begin() + 4, stream.end()), bytes);
}

TEST(SavedStateReader, ReadsTheDesignRecordValueByValue)
{
    // Both extent pairs are written as 9000 by 3000, so the check that the pairs match still
    // passes while the values differ from the design.
    const Bytes bytes = designRecord({}, {9000, 3000}).bytes();
    const SavedState state = readSavedState(bytes);
    EXPECT_EQ(state.version, 0x200u);
    EXPECT_EQ(state.extentWidth, 9000);
    EXPECT_EQ(state.extentHeight, 3000);
    for (std::size_t i = 0; i < kSavedStateValueCount; ++i) {
        SCOPED_TRACE("value " + std::to_string(i + 1));
        EXPECT_EQ(state.values[i].offset, designValues()[i].offset);
        EXPECT_EQ(state.values[i].value, designValues()[i].value) << state.values[i].value.describe();
    }
    const FontObject& font = fontOf(state.values[17].value);
    EXPECT_EQ(font.name, u"Arial Black");
    EXPECT_EQ(font.weight, 700);
    // 82500 ten-thousandths of a point read as 8.25 points.
    EXPECT_DOUBLE_EQ(font.pointSize(), 8.25);
    EXPECT_EQ(state.values[21].value.asObject(), nullptr);
}

TEST(SavedStateReader, StreamFormReadsTheSameStateWithRecordOffsets)
{
    const RecordBuilder record = designRecord();
    // Equal states, offsets included, show that the stream form reports positions in the record
    // and not in the prefixed stream.
    expectSameState(readSavedStateStream(record.stream()), readSavedState(record.bytes()));
}

TEST(SavedStateReader, ExtremeNumbersAreReadAsStored)
{
    // Range checks belong to restore; the reader keeps whatever the record holds.
    const RecordBuilder record = designRecord({{1, Variant::real(std::numeric_limits<double>::quiet_NaN())},
                                               {2, Variant::real(-std::numeric_limits<double>::infinity())},
                                               {14, Variant::uint32(0xFFFFFFFF)},
                                               {19, Variant::int16(-32768)},
                                               {23, Variant::int32(std::numeric_limits<std::int32_t>::min())}});
    // NaN is checked with isnan because it never compares equal, even to itself. The other
    // extremes must come back bit for bit.
    const SavedState state = readSavedState(record.bytes());
    EXPECT_TRUE(std::isnan(state.values[0].value.asDouble()));
    EXPECT_EQ(state.values[1].value, Variant::real(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(state.values[13].value, Variant::uint32(0xFFFFFFFF));
    EXPECT_EQ(state.values[18].value, Variant::int16(-32768));
    EXPECT_EQ(state.values[22].value, Variant::int32(std::numeric_limits<std::int32_t>::min()));
}

TEST(SavedStateReader, StringsKeepTheirUtf16Characters)
{
    const struct {
        const char* name;
        std::u16string text;
    } rows[] = {
        {"empty (byte count 2)", u""},
        {"accents and euro", u"Gr\u00FC\u00DFe \u20AC"},
        {"surrogate pair and line break", u"A\U0001F600\r\nB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A surrogate pair is two UTF-16 units, so it adds four bytes to the count. Value 18's
        // offset then moves by that many.
        const RecordBuilder record = designRecord({{17, Variant::string(row.text)}});
        const SavedState state = readSavedState(record.bytes());
        EXPECT_EQ(state.values[16].value, Variant::string(row.text));
        // Offsets after the string move with its length.
        EXPECT_EQ(state.values[17].offset, 158 + 6 + 2 * (row.text.size() + 1));
    }
}

TEST(SavedStateReader, FontStyleBitsCharsetAndLatin1Name)
{
    const struct {
        const char* name;
        FontFields stored;
        bool italic, underline, strikethrough;
        std::u16string family;
    } rows[] = {
        {"italic", {1, 0, 0x02, 400, 120000, "Arial"}, true, false, false, u"Arial"},
        {"underline and strikethrough", {1, 0, 0x0C, 400, 120000, "Arial"}, false, true, true, u"Arial"},
        {"other bits are ignored", {1, 0, 0xF1, 400, 120000, "Arial"}, false, false, false, u"Arial"},
        {"every bit", {1, 0, 0xFF, 400, 120000, "Arial"}, true, true, true, u"Arial"},
        {"Latin-1 name", {1, 0, 0, 400, 120000, "Caf\xE9 \xFF"}, false, false, false, u"Caf\u00E9 \u00FF"},
        {"empty name", {1, 0, 0, 400, 120000, ""}, false, false, false, u""},
    };
    // Each row writes the font as value 1. Style bits 0x02, 0x04 and 0x08 become the three flags,
    // the other bits of 0xF1 are dropped, and name bytes become the same code points, so 0xE9
    // becomes U+00E9.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes bytes = withFirstValue([&](RecordBuilder& r) { r.font(row.stored); });
        const SavedState state = readSavedState(bytes);
        const FontObject& font = fontOf(state.values[0].value);
        EXPECT_EQ(font.italic, row.italic);
        EXPECT_EQ(font.underline, row.underline);
        EXPECT_EQ(font.strikethrough, row.strikethrough);
        EXPECT_EQ(font.name, row.family);
        EXPECT_EQ(font.weight, row.stored.weight);
        EXPECT_EQ(font.sizeTenThousandths, row.stored.size);
    }

    // A non-zero charset, the heaviest weight and a large size survive unchanged: 163835000
    // ten-thousandths is 16383.5 points.
    FontFields greek{1, 161, 0, 900, 16'383'5000u, "Symbol"};
    const SavedState state = readSavedState(withFirstValue([&](RecordBuilder& r) { r.font(greek); }));
    const FontObject& font = fontOf(state.values[0].value);
    EXPECT_EQ(font.charset, 161);
    EXPECT_EQ(font.weight, 900);
    EXPECT_EQ(font.sizeTenThousandths, 16'383'5000u);
}

// Every cut of the record is refused at the start of the field it cuts, in both forms
// (a stream whose prefix honestly gives the shorter length reports record offsets too).
TEST(SavedStateReader, EveryTruncationIsReportedAtTheFieldItCuts)
{
    const RecordBuilder record = designRecord();
    const Bytes& full = record.bytes();
    const std::vector<std::size_t>& fields = record.fieldStarts();
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        // The expected offset is the last field start at or below the cut length. Cutting to 160
        // lands on value 17's count field at 160, which has zero bytes left, and cutting to 163
        // still reports 160.
        const std::size_t expected = *(std::upper_bound(fields.begin(), fields.end(), length) - 1);
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        // The prefix states the cut length, so the stream agrees with itself and only the record
        // inside it is short.
        Bytes stream = le32(static_cast<std::uint32_t>(length));
        stream.insert(stream.end(), cut.begin(), cut.end());
        for (const bool asStream : {false, true}) {
            try {
                asStream ? readSavedStateStream(stream) : readSavedState(cut);
                ADD_FAILURE() << "read a truncated record";
            } catch (const SavedStateError& e) {
                EXPECT_EQ(e.offset(), expected) << e.what();
                // Depending on the field, the reader reports either a plain truncation or a count
                // that runs past the end.
                EXPECT_THAT(e.what(), testing::ContainsRegex("truncated|runs past the end"));
            }
        }
    }
}

TEST(SavedStateReader, EveryCutOfTheStreamDisagreesWithItsPrefix)
{
    const Bytes stream = designRecord().stream();
    for (std::size_t length = 0; length < stream.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        try {
            // The prefix still says 268, so any shorter stream disagrees with it and is refused at
            // offset 0. This includes cuts inside the prefix itself, whose message also names the
            // stream length prefix.
            readSavedStateStream(std::span(stream).first(length));
            ADD_FAILURE() << "read a cut stream";
        } catch (const SavedStateError& e) {
            EXPECT_EQ(e.offset(), 0u);
            EXPECT_THAT(e.what(), testing::HasSubstr("stream length prefix"));
        }
    }
}

// One refused input: its bytes, the record offset and message fragment the error must carry, and
// whether it goes through the stream reader.
struct HostileCase {
    const char* name;
    Bytes bytes;
    std::size_t offset;
    const char* fragment;
    bool stream = false;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileRecord : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileRecord, IsRefusedAtTheOffendingOffset)
{
    const HostileCase& c = GetParam();
    try {
        c.stream ? readSavedStateStream(c.bytes) : readSavedState(c.bytes);
        FAIL() << "read a hostile record";
    } catch (const SavedStateError& e) {
        EXPECT_EQ(e.offset(), c.offset) << e.what();
        EXPECT_THAT(e.what(), testing::HasSubstr(c.fragment));
        // Every message must begin with this exact offset prefix, not merely contain it.
        EXPECT_THAT(e.what(), testing::StartsWith("saved state: at offset " + std::to_string(c.offset) + ": "));
    }
}

// Each case differs from the valid design record or stream in one place, and its expected offset
// points at that place.
std::vector<HostileCase> hostileCases()
{
    const Bytes design = designRecord().bytes();
    const Bytes stream = designRecord().stream();
    // In the design record: value 16's boolean at 156, value 17's byte count at 160 and its
    // characters at 164..177, value 18's font version at 196 and name length at 206, value
    // 22's class id at 238, the repeated extents at 260.
    auto withCount = [&](std::uint32_t count) {
        // Overwrites value 17's four-byte count at 160 and leaves its characters as they are.
        const Bytes c = le32(count);
        return patched(design, 160, {c[0], c[1], c[2], c[3]});
    };
    // One extra byte is refused at 268, where the record ends.
    Bytes trailing = design;
    trailing.push_back(0);
    // The prefix still says 268 while 270 bytes follow, so the stream reader refuses it at the
    // prefix.
    Bytes doubleTrailing = stream;
    doubleTrailing.insert(doubleTrailing.end(), {0, 0});
    // The picture class id, written over value 22's sixteen zero bytes, is a class the reader
    // refuses for this value.
    const auto picture = PictureObject::kClassId;
    auto raw = [](auto&& fill) {
        RecordBuilder r;
        fill(r);
        return r.bytes();
    };

    // Patches are little-endian, so {0x05, 0x40} is tag 16389 and {0x13, 0x01} at 254 is 275.
    // withCount(12) ends the string one character early, so the reader finds 'x' and reports that
    // character's offset, 174. withCount(1000) is measured against the 104 bytes from 164 to 268.
    // Changing byte 253 makes the class id non-zero, which is reported at its start, 238.
    return {
        {"version_0x201", patched(design, 0, {0x01, 0x02}), 0, "version 0x00000201 is not the supported 0x00000200"},
        {"version_zero", patched(design, 0, {0x00, 0x00}), 0, "version 0x00000000"},
        {"version_big_endian", patched(design, 0, {0x00, 0x00, 0x02, 0x00}), 0, "version 0x00020000"},
        {"extent_width_differs", patched(design, 260, {0xFF}), 260, "repeated extent width"},
        {"extent_height_differs", patched(design, 264, {0xFF}), 264, "repeated extent height"},
        {"trailing_byte", trailing, 268, "1 trailing bytes after the record"},
        {"unknown_tag_4", patched(design, 12, {0x04, 0x00}), 12, "value 1: unknown tag 4"},
        {"empty_tag", patched(design, 12, {0x00, 0x00}), 12, "value 1: unknown tag 0"},
        {"by_reference_double", patched(design, 12, {0x05, 0x40}), 12, "unknown tag 16389"},
        {"tag_of_value_23", patched(design, 254, {0x13, 0x01}), 254, "value 23: unknown tag 275"},
        {"boolean_5", patched(design, 156, {0x05, 0x00}), 156, "value 16: boolean 5 is neither -1 (true) nor 0"},
        {"boolean_1", patched(design, 156, {0x01, 0x00}), 156, "boolean 1 is neither"},
        {"string_count_past_end", withCount(1000), 160,
         "value 17: string byte count 1000 runs past the end of the record (104 bytes remain)"},
        {"string_count_huge", withCount(0xFFFFFFFF), 160, "string byte count 4294967295 runs past the end"},
        {"string_count_odd", withCount(13), 160, "string byte count 13 is odd"},
        {"string_count_zero", withCount(0), 160, "string byte count 0 leaves no room for the terminator"},
        {"string_without_terminator", patched(design, 176, {'!', 0}), 176,
         "string is not terminated: its last character is U+0021"},
        {"string_count_too_small", withCount(12), 174, "not terminated: its last character is U+0078"},
        {"string_with_inner_terminator", patched(design, 166, {0, 0}), 166,
         "string has a terminator at character 1 of 6"},
        {"font_version_2", patched(design, 196, {0x02}), 196, "value 18: font version 2 is not the supported 1"},
        {"font_version_0", patched(design, 196, {0x00}), 196, "font version 0"},
        {"font_name_past_end", patched(design, 206, {0xFF}), 206, "font name length 255 runs past the end"},
        {"unknown_class", patched(design, 238, Bytes(picture.begin(), picture.end())), 238,
         "value 22: object of unknown class {7BF80981-BF32-101A-8BBB-00AA00300CAB}"},
        {"one_byte_class_id", patched(design, 253, {0x01}), 238, "unknown class {00000000-0000-0000-0000-000000000001}"},
        {"empty_input", {}, 0, "truncated: version needs 4 bytes, 0 remain"},
        {"header_only", raw([](RecordBuilder& r) { r.version().extents(1, 1); }), 12,
         "truncated: value 1 tag needs 2 bytes, 0 remain"},
        {"stream_prefix_too_large", patched(stream, 0, {0x0D, 0x01}), 0,
         "stream length prefix says 269 record bytes, 268 follow", true},
        {"stream_prefix_too_small", patched(stream, 0, {0x0B, 0x01}), 0,
         "stream length prefix says 267 record bytes, 268 follow", true},
        {"stream_prefix_huge", patched(stream, 0, {0xFF, 0xFF, 0xFF, 0xFF}), 0, "says 4294967295 record bytes", true},
        {"stream_bytes_after_record", doubleTrailing, 0, "says 268 record bytes, 270 follow", true},
        {"stream_prefix_cut", {0x0C, 0x01}, 0, "truncated: stream length prefix needs 4 bytes, 2 remain", true},
        {"stream_with_bad_record", patched(stream, 4 + 156, {0x07, 0x00}), 156, "boolean 7", true},
    };
}

// Each case runs as its own test named after it. The stream rows patch past the four-byte prefix
// yet expect record offsets, such as 156 for the bad boolean.
INSTANTIATE_TEST_SUITE_P(Rows, HostileRecord, testing::ValuesIn(hostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
