/*
 * Checks that TextViewProperties::restore applies a saved-state record read by
 * readSavedStateStream or readSavedState. The fixture appends each announced Property to a vector,
 * so a test can check both the values stored and which changes were heard, in order. A
 * parameterized suite swaps one bad value into an otherwise valid record. It then expects restore
 * to throw a SavedStateError that gives the value's byte offset, its 1-based number and property
 * name, and a reason. Every property must stay as it was and no change may be announced.
 */
#include "model/Errors.h"
#include "RecordBuilder.h"
#include "model/SavedState.h"
#include "model/TextViewProperties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace morvex;
using namespace morvex::test;

namespace {

class SavedStateRestore : public testing::Test {
protected:
    // The listener runs once per stored change, so the vector holds the announced properties in
    // the order they changed.
    void SetUp() override { view.setChangeListener([this](Property p) { changes.push_back(p); }); }

    TextViewProperties view;
    std::vector<Property> changes;
};

TEST_F(SavedStateRestore, DesignRecordGivesTheDesignSettings)
{
    // Move a few properties away from the defaults first, so the restore has work to do.
    auto other = std::make_shared<FontObject>();
    other->name = u"Courier";
    other->sizeTenThousandths = 100000;
    view.set(Property::Extrusion, Variant::real(2.0));
    view.set(Property::Text, Variant::string(u"Other"));
    view.set(Property::Font, Variant::object(other));
    view.set(Property::Lighting, Variant::boolean(false));
    view.set(Property::Quality, Variant::int32(9));
    // Only the five properties moved above differ from the design record, so they are all that
    // restore may announce afterwards. Lighting comes before Text in the list because record order
    // puts value 16 before value 17.
    changes.clear();

    // The stream form of the design record is read first, then restored onto the view.
    view.restore(readSavedStateStream(designRecord().stream()));

    using enum Property;
    EXPECT_EQ(view.number(Extrusion), 0.3);
    EXPECT_EQ(view.number(LightX), 0.0);
    EXPECT_EQ(view.number(LightY), 15.0);
    EXPECT_EQ(view.number(LightZ), 25.0);
    EXPECT_EQ(view.number(PositionX), 0.0);
    EXPECT_EQ(view.number(PositionY), 0.0);
    EXPECT_EQ(view.number(PositionZ), -5.0);
    for (Property p : {ScaleX, ScaleY, ScaleZ})
        EXPECT_EQ(view.number(p), 1.0);
    for (Property p : {AngleX, AngleY, AngleZ})
        EXPECT_EQ(view.number(p), 0.0);
    EXPECT_EQ(view.color(BackColor), 0x00C0C0C0u);
    EXPECT_EQ(view.color(ForeColor), 0x00FF0000u);
    EXPECT_TRUE(view.flag(Lighting));
    EXPECT_EQ(view.text(), u"Morvex");
    EXPECT_EQ(view.font().name, u"Arial Black");
    EXPECT_EQ(view.font().weight, 700);
    EXPECT_DOUBLE_EQ(view.font().pointSize(), 8.25);
    EXPECT_FALSE(view.font().italic);
    EXPECT_EQ(view.integer(Alignment), 1);
    // The tag is checked as well as the value: Alignment stays Int16 and Quality stays Int32 after
    // the restore.
    EXPECT_EQ(view.get(Alignment).type(), VarType::Int16);
    EXPECT_EQ(view.number(Specular), 0.5);
    EXPECT_FALSE(view.flag(Transparent));
    EXPECT_EQ(view.picture(), nullptr);
    EXPECT_EQ(view.integer(Quality), 5);
    EXPECT_EQ(view.get(Quality).type(), VarType::Int32);

    // Only what differed was announced, once each, in record order.
    EXPECT_EQ(changes, (std::vector{Extrusion, Lighting, Text, Font, Quality}));
}

// A value of a convertible kind is accepted and stored in the property's own tag. The int16 2 at
// value 1 (Extrusion) becomes real 2.0, and the double 7.0 at value 23 (Quality) becomes int32 7.
TEST_F(SavedStateRestore, ConvertibleValuesAreStoredInTheirPropertysType)
{
    // An int16 where a double belongs and a double where the 32-bit Quality belongs are fine.
    const RecordBuilder record = designRecord({{1, Variant::int16(2)}, {23, Variant::real(7.0)}});
    // Here the byte form of the record goes through readSavedState, not the stream form.
    view.restore(readSavedState(record.bytes()));
    EXPECT_EQ(view.get(Property::Extrusion), Variant::real(2.0));
    EXPECT_EQ(view.get(Property::Quality), Variant::int32(7));
}

// One row of the rejection suite: a value number and a value to put there, plus the offset and
// message fragment the error must carry.
struct RejectedCase {
    const char* name;
    // The 1-based number of the value in the record, so property index is valueNumber - 1.
    std::size_t valueNumber;
    Variant value;
    std::size_t offset; // of the value in the record
    // A substring the error message must contain, on top of the value number and property name.
    const char* fragment;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const RejectedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedStateRejected : public testing::TestWithParam<RejectedCase> {};

// Besides the one bad value, the record changes several other properties: none of them
// may be stored, and no listener may hear of any.
TEST_P(SavedStateRejected, NamesTheValueAndChangesNothing)
{
    const RejectedCase& c = GetParam();
    std::map<std::size_t, Variant> values = {
        {1, Variant::real(2.0)},                // Extrusion
        {3, Variant::real(7.0)},                // LightY
        {15, Variant::uint32(0x0000FF00)},      // ForeColor
        {16, Variant::boolean(false)},          // Lighting
        {19, Variant::int16(2)},                // Alignment
        {21, Variant::boolean(true)},           // Transparent
        {23, Variant::int32(9)},                // Quality
    };
    // Overwrites one of the seven entries above, or adds an eighth at another value number.
    values[c.valueNumber] = c.value;
    // Reading must succeed for every row; only restore is expected to refuse the value.
    const SavedState state = readSavedState(designRecord(values).bytes());

    TextViewProperties view;
    std::vector<Property> changes;
    view.setChangeListener([&](Property p) { changes.push_back(p); });
    // Every property is snapshotted, including those outside the record, to prove none was
    // touched.
    std::array<Variant, kPropertyCount> before;
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        before[i] = view.get(static_cast<Property>(i));

    try {
        view.restore(state);
        FAIL() << "restored a record with a bad value";
    } catch (const SavedStateError& e) {
        EXPECT_EQ(e.offset(), c.offset) << e.what();
        // Value numbers start at 1, so Quality, value 23, is property 22; the message must then
        // hold "value 23 (" followed by that name.
        const std::string name(propertyInfo(static_cast<Property>(c.valueNumber - 1)).name);
        EXPECT_THAT(e.what(), testing::HasSubstr("value " + std::to_string(c.valueNumber) + " (" + name + ")"));
        EXPECT_THAT(e.what(), testing::HasSubstr(c.fragment));
    }
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        EXPECT_EQ(view.get(static_cast<Property>(i)), before[i]) << propertyInfo(static_cast<Property>(i)).name;
    EXPECT_TRUE(changes.empty());
}

// Weight 400 and 100000 ten-thousandths (10 points) are valid, so only the name can make such a
// font refused.
std::shared_ptr<FontObject> fontNamed(std::u16string name)
{
    auto font = std::make_shared<FontObject>();
    font->name = std::move(name);
    font->weight = 400;
    font->sizeTenThousandths = 100000;
    return font;
}

// For values 1 to 13 the expected offsets rise by 10 from 12. Value 5 gives 12 + 4 * 10 = 52 and
// value 13 gives 12 + 12 * 10 = 132. Text_as_font puts a font object where a string belongs, which
// is a type mismatch, not a range error.
INSTANTIATE_TEST_SUITE_P(
    Rows, SavedStateRejected,
    testing::Values(RejectedCase{"Quality_11", 23, Variant::int32(11), 254, "must be from 1 to 10"},
                    RejectedCase{"Quality_0", 23, Variant::int32(0), 254, "must be from 1 to 10"},
                    RejectedCase{"Specular_2", 20, Variant::real(2.0), 222, "must be from 0 to 1"},
                    RejectedCase{"Alignment_3", 19, Variant::int16(3), 218, "must be from 0 to 2"},
                    RejectedCase{"PositionX_NaN", 5, Variant::real(std::numeric_limits<double>::quiet_NaN()), 52,
                                 "must be a finite number"},
                    RejectedCase{"AngleZ_infinite", 13, Variant::real(std::numeric_limits<double>::infinity()), 132,
                                 "must be a finite number"},
                    RejectedCase{"Extrusion_string", 1, Variant::string(u"abc"), 12, "type mismatch"},
                    RejectedCase{"BackColor_above_24_bits", 14, Variant::uint32(0x01000000), 142, "colour"},
                    RejectedCase{"Font_without_name", 18, Variant::object(fontNamed(u"")), 178, "family name"},
                    RejectedCase{"Text_as_font", 17, Variant::object(fontNamed(u"Arial")), 158, "type mismatch"}),
    [](const testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });

} // namespace
