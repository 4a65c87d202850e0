// The record the demo ships, read by the reader: it must be the design's record exactly.

#include "RecordBuilder.h"
#include "model/SavedState.h"
#include "resources/record/SavedStateRecord.h"
#include "model/TextViewProperties.h"

#include <gtest/gtest.h>

#include <vector>

using namespace morvex;
using namespace morvex::test;

namespace {

// savedStateStream() returns the bytes the demo ships; this test checks their framing and the next
// checks their content.
TEST(BuiltInRecord, IsTheDesignRecordBehindItsLength)
{
    const auto stream = savedStateStream();
    ASSERT_EQ(stream.size(), 272u);
    // The prefix is assembled as 32-bit little-endian and must be 268, the record length, which is
    // 272 minus the four prefix bytes.
    EXPECT_EQ(stream[0] | stream[1] << 8 | stream[2] << 16 | stream[3] << 24, 268);
    const std::vector<std::uint8_t> built(stream.begin(), stream.end());
    // Comparing with designRecord().stream() ties the shipped bytes to the builder's layout, so a
    // change to either fails here.
    EXPECT_EQ(built, designRecord().stream());
}

TEST(BuiltInRecord, ReadsToTheTwentyThreeDesignValues)
{
    const SavedState state = readSavedStateStream(savedStateStream());
    EXPECT_EQ(state.version, 0x200u);
    EXPECT_EQ(state.extentWidth, 8281);
    EXPECT_EQ(state.extentHeight, 7011);
    for (std::size_t i = 0; i < kSavedStateValueCount; ++i) {
        EXPECT_EQ(state.values[i].offset, designValues()[i].offset) << "value " << i + 1;
        EXPECT_EQ(state.values[i].value, designValues()[i].value) << "value " << i + 1;
    }
    // Value 22, stored as a tag and sixteen zero bytes, reads back as Variant::nothing(), here
    // through the unprefixed record form.
    EXPECT_EQ(readSavedState(savedStateRecord()).values[21].value, Variant::nothing());

    TextViewProperties view;
    // restore maps the read values onto the view, so the text and font name show that values 17
    // and 18 arrived.
    view.restore(state);
    EXPECT_EQ(view.text(), u"Morvex");
    EXPECT_EQ(view.font().name, u"Arial Black");
}

} // namespace
