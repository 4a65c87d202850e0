/*
 * Checks TextViewProperties writes through dispatch ids and through set(Property). Values are
 * converted to each property's stored tag and refused outside their ranges with the property
 * named. A write is announced once, and not at all when it leaves the value equal. restore applies
 * a whole SavedState or nothing and leaves properties outside the record alone. Refused values
 * never change the stored value, and the fixture's recorded changes confirm no listener heard of
 * them.
 */
#include "model/Errors.h"
#include "model/PictureObject.h"
#include "resources/record/SavedStateRecord.h"
#include "model/TextViewProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace morvex;

namespace {

class TextViewPropertiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.setChangeListener([this](Property p) { changes.push_back(p); });
    }
    TextViewProperties view;
    std::vector<Property> changes;
};

// The string " 12.5 " is trimmed and becomes real 12.5, and int16 -1 becomes boolean true. Real
// 5.1 is stored as the text "5.1", and each of the three writes is announced once.
TEST_F(TextViewPropertiesTest, WritesConvertToTheStoredTypeAndAnnounceOnce)
{
    view.setProperty(dispid::AngleX, Variant::string(u" 12.5 "));
    EXPECT_EQ(view.getProperty(dispid::AngleX), Variant::real(12.5));
    view.setProperty(dispid::Transparent, Variant::int16(-1));
    EXPECT_EQ(view.getProperty(dispid::Transparent), Variant::boolean(true));
    view.setProperty(dispid::Text, Variant::real(5.1));
    EXPECT_EQ(view.text(), u"5.1");
    EXPECT_EQ(changes, (std::vector{Property::AngleX, Property::Transparent, Property::Text}));
}

TEST_F(TextViewPropertiesTest, WritingTheSameValueChangesNothing)
{
    view.setProperty(dispid::PositionZ, Variant::real(-5.0)); // the default
    view.setProperty(dispid::Transparent, Variant::boolean(false));
    view.setProperty(dispid::Text, Variant::string(u"Morvex"));
    // Real 5.0 converts to int32 5, which equals the stored Quality, so nothing is announced even
    // though the tag given differs.
    view.set(Property::Quality, Variant::real(5.0)); // same value through another tag
    EXPECT_TRUE(changes.empty());
}

// Both infinities and NaN throw InvalidArgumentError for each angle and for PositionZ, and the
// value read before is still there after.
TEST_F(TextViewPropertiesTest, NonFiniteAnglesAndPositionsAreRejectedAndChangeNothing)
{
    const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::nan("")};
    for (DispId id : {dispid::AngleX, dispid::AngleY, dispid::AngleZ, dispid::PositionZ}) {
        const Variant before = view.getProperty(id);
        for (double v : bad)
            EXPECT_THROW(view.setProperty(id, Variant::real(v)), InvalidArgumentError) << id;
        EXPECT_EQ(view.getProperty(id), before);
    }
    EXPECT_TRUE(changes.empty());
}

// Each range violation throws InvalidArgumentError whose message contains the property's table
// name. A Nothing object for Font also counts as out of range here, not as a type mismatch.
TEST_F(TextViewPropertiesTest, OutOfRangeValuesNameThePropertyAndChangeNothing)
{
    struct Case {
        const char* name;
        Property property;
        Variant value;
    };
    const Case cases[] = {
        {"quality_zero", Property::Quality, Variant::int32(0)},
        {"quality_eleven", Property::Quality, Variant::int32(11)},
        {"alignment_three", Property::Alignment, Variant::int16(3)},
        {"specular_above_one", Property::Specular, Variant::real(1.5)},
        {"negative_extrusion", Property::Extrusion, Variant::real(-0.1)},
        {"colour_with_high_byte", Property::ForeColor, Variant::uint32(0x80000005)},
        {"colour_fraction", Property::BackColor, Variant::real(0.5)},
        {"font_nothing", Property::Font, Variant::nothing()},
    };
    for (const Case& c : cases) {
        const Variant before = view.get(c.property);
        try {
            view.set(c.property, c.value);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InvalidArgumentError& e) {
            EXPECT_NE(std::string(e.what()).find(propertyInfo(c.property).name), std::string::npos) << e.what();
        }
        EXPECT_EQ(view.get(c.property), before) << c.name;
    }
    // Values that cannot convert at all raise TypeMismatchError instead: a number for Font, and
    // the non-numeric string "abc" for AngleY.
    EXPECT_THROW(view.set(Property::Font, Variant::real(1)), TypeMismatchError);
    EXPECT_THROW(view.set(Property::AngleY, Variant::string(u"abc")), TypeMismatchError);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextViewPropertiesTest, EveryPropertyHasItsDispatchIdAndAStoredValueOfItsTag)
{
    // Each row's stored tag matches what getProperty returns. Writing that value back must be
    // accepted and, being equal, announced by no row.
    for (const PropertyInfo& row : propertyTable()) {
        const Variant value = view.getProperty(row.id);
        EXPECT_EQ(value.type(), row.storedAs) << row.name;
        EXPECT_NO_THROW(view.setProperty(row.id, value)) << row.name; // what a read gives, a write takes
    }
    EXPECT_TRUE(changes.empty());
}

// A distinct FontObject with the same content counts as equal, so nothing is announced. Raising
// the size to 120000 ten-thousandths makes it 12 points and announces Font once.
TEST_F(TextViewPropertiesTest, FontWritesCompareByContent)
{
    auto font = std::make_shared<FontObject>(view.font());
    view.set(Property::Font, Variant::object(font));
    EXPECT_TRUE(changes.empty());
    auto bigger = std::make_shared<FontObject>(view.font());
    bigger->sizeTenThousandths = 120000;
    view.set(Property::Font, Variant::object(bigger));
    EXPECT_EQ(changes, std::vector{Property::Font});
    EXPECT_DOUBLE_EQ(view.font().pointSize(), 12.0);
}

// The SavedState is built from the view's own values with made-up offsets of 12 + 10 * slot.
// Without the two edits, restoring it would change nothing.
TEST_F(TextViewPropertiesTest, RestoreIsAllOrNothing)
{
    SavedState state;
    for (std::size_t i = 0; i < kRecordSlotCount; ++i)
        state.values[i] = {12 + 10 * i, view.get(propertyAtRecordSlot(i))};
    state.values[static_cast<std::size_t>(Property::AngleX)].value = Variant::real(45.0);
    // 42 is outside Quality's 1 to 10 range, so the whole restore must be refused.
    state.values[static_cast<std::size_t>(Property::Quality)].value = Variant::int32(42);
    try {
        view.restore(state);
        FAIL() << "no error";
    } catch (const SavedStateError& e) {
        // The error carries the offset given to Quality's slot, 12 + 10 times its index.
        EXPECT_EQ(e.offset(), 12u + 10 * static_cast<std::size_t>(Property::Quality));
        EXPECT_NE(std::string(e.what()).find("Quality"), std::string::npos) << e.what();
    }
    // AngleX sits earlier in the record than Quality yet was not stored, so every value is checked
    // before any is applied.
    EXPECT_EQ(view.number(Property::AngleX), 0.0);
    EXPECT_TRUE(changes.empty());

    // With a valid Quality both edits are stored and announced in record order.
    state.values[static_cast<std::size_t>(Property::Quality)].value = Variant::int32(7);
    view.restore(state);
    EXPECT_EQ(view.number(Property::AngleX), 45.0);
    EXPECT_EQ(view.integer(Property::Quality), 7);
    EXPECT_EQ(changes, (std::vector{Property::AngleX, Property::Quality}));
}

// The record's values start at the record's defaults; properties outside the record keep
// whatever they hold when a record is restored, so the record's bytes never grow.
TEST_F(TextViewPropertiesTest, DefaultsAreTheRecordsAndRestoreLeavesPropertiesOutsideTheRecord)
{
    // savedStateStream gives the design record, and every slot's value must equal the view's
    // default for that property.
    const SavedState design = readSavedStateStream(savedStateStream());
    for (std::size_t slot = 0; slot < kRecordSlotCount; ++slot)
        EXPECT_EQ(view.get(propertyAtRecordSlot(slot)), design.values[slot].value) << "value " << slot + 1;

    view.set(Property::BevelSize, Variant::real(0.05));
    view.set(Property::SideColor, Variant::int32(0x00FF00));
    view.set(Property::AngleX, Variant::real(30.0));
    changes.clear();
    view.restore(design);
    // Only AngleX is announced, going back from 30 to its default; BevelSize and SideColor lie
    // outside the record and keep their values.
    EXPECT_EQ(changes, std::vector{Property::AngleX});
    EXPECT_EQ(view.number(Property::BevelSize), 0.05);
    EXPECT_EQ(view.optionalColor(Property::SideColor), 0x00FF00u);
}

// Each case uses a fresh view so an accepted value cannot affect a later case. The bounds shown
// are inclusive at the accepted edge: 1.0, 16, 180, 0.1, -1.0 and 100000 pass, while 1.01, 17,
// 180.5, 0.09, -1.1 and -1 fail.
TEST_F(TextViewPropertiesTest, PropertiesOutsideTheRecordTakeTheirRangesAndRefuseTheRest)
{
    struct Case {
        const char* name;
        Property property;
        Variant value;
        bool accepted;
    };
    const Case cases[] = {
        {"bevel_of_one_em", Property::BevelSize, Variant::real(1.0), true},
        {"bevel_above_one_em", Property::BevelSize, Variant::real(1.01), false},
        {"negative_bevel_is_none", Property::BevelSize, Variant::real(-3.0), true},
        {"infinite_bevel_depth", Property::BevelDepth, Variant::real(-INFINITY), false},
        {"sixteen_segments", Property::BevelSegments, Variant::int32(16), true},
        {"no_segments", Property::BevelSegments, Variant::int32(0), false},
        {"seventeen_segments", Property::BevelSegments, Variant::int16(17), false},
        {"smooth_everything", Property::SmoothAngle, Variant::real(180.0), true},
        {"smooth_angle_above_half_turn", Property::SmoothAngle, Variant::real(180.5), false},
        {"side_colour", Property::SideColor, Variant::uint32(0x0000FF), true},
        {"side_colour_none", Property::SideColor, Variant::int16(-1), true},
        {"side_colour_minus_two", Property::SideColor, Variant::int32(-2), false},
        {"side_colour_high_byte", Property::SideColor, Variant::real(0x1000000), false},
        {"tight_lines", Property::LineSpacing, Variant::real(0.1), true},
        {"lines_too_tight", Property::LineSpacing, Variant::real(0.09), false},
        {"letters_overlapping_by_an_em", Property::LetterSpacing, Variant::real(-1.0), true},
        {"letters_beyond_an_em_back", Property::LetterSpacing, Variant::real(-1.1), false},
        {"widest_wrap", Property::WrapWidth, Variant::real(100000.0), true},
        {"negative_wrap", Property::WrapWidth, Variant::real(-1.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextViewProperties fresh;
        if (c.accepted) {
            EXPECT_NO_THROW(fresh.set(c.property, c.value));
            // The stored value is compared with normalize's result, so a converted input such as
            // int16 -1 for SideColor is judged in its stored form.
            EXPECT_EQ(fresh.get(c.property), TextViewProperties::normalize(c.property, c.value));
        } else {
            const Variant before = fresh.get(c.property);
            EXPECT_THROW(fresh.set(c.property, c.value), InvalidArgumentError);
            EXPECT_EQ(fresh.get(c.property), before);
        }
    }
    // What the new rows start at.
    EXPECT_EQ(view.number(Property::BevelSize), 0.0);
    // The fixture view is untouched by the loop, so these are the defaults of the properties
    // outside the record.
    EXPECT_EQ(view.integer(Property::BevelSegments), 1);
    EXPECT_EQ(view.number(Property::SmoothAngle), 35.0);
    EXPECT_EQ(view.optionalColor(Property::SideColor), std::nullopt);
    EXPECT_EQ(view.number(Property::LineSpacing), 1.0);
    EXPECT_EQ(view.number(Property::WrapWidth), 0.0);
}

// A refused font or picture says which field was wrong and what it held.
TEST_F(TextViewPropertiesTest, RefusedFontsAndPicturesNameTheFieldAndValue)
{
    // Starts from a copy of the current valid font, so each case breaks exactly one field.
    const auto font = [this](auto change) {
        auto f = std::make_shared<FontObject>(view.font());
        change(*f);
        return Variant::object(f);
    };
    const auto picture = [](int width, int height, std::size_t pixels) {
        auto p = std::make_shared<PictureObject>();
        p->width = width;
        p->height = height;
        p->pixels.resize(pixels);
        return Variant::object(p);
    };
    struct Case {
        const char* name;
        Property property;
        Variant value;
        const char* message;
    };
    // huge_size is 200,000,000 ten-thousandths, 20000 points. pixels_missing gives 11 pixels where
    // 4 × 3 = 12 are needed.
    const Case cases[] = {
        {"size_zero", Property::Font, font([](FontObject& f) { f.sizeTenThousandths = 0; }), "Font size"},
        {"size_zero_value", Property::Font, font([](FontObject& f) { f.sizeTenThousandths = 0; }), "got size 0 points"},
        {"huge_size", Property::Font, font([](FontObject& f) { f.sizeTenThousandths = 200'000'000; }),
         "got size 20000 points"},
        {"weight", Property::Font, font([](FontObject& f) { f.weight = 1200; }), "Font weight must be from 0 to 1000, got weight 1200"},
        {"empty_name", Property::Font, font([](FontObject& f) { f.name.clear(); }), "got name \"\" (0 characters)"},
        {"zero_height", Property::Picture, picture(4, 0, 0), "got width 4 and height 0"},
        {"pixels_missing", Property::Picture, picture(4, 3, 11), "number width x height (12), got 11 pixels"},
    };
    for (const Case& c : cases) {
        try {
            view.set(c.property, c.value);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InvalidArgumentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // None of the refused fonts or pictures was stored, so none was announced.
    EXPECT_TRUE(changes.empty());
}

} // namespace
