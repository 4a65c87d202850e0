/*
 * Tests the property store behind the view on its own, with no widget or render thread. The
 * fixture records each change the store announces, in order, so every test can check both what a
 * write announced and that a refused or equal write announced nothing. Writes arrive either by
 * dispatch id or by Property tag. A refused write must throw a typed error and leave the stored
 * value as it was. Restoring a saved state must apply every record or none.
 */
#include "Errors.h"
#include "TextViewProperties.h"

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
        // The listener is set before any write, so the list holds every announcement the test
        // causes.
        view.setChangeListener([this](Property p) { changes.push_back(p); });
    }
    TextViewProperties view;
    std::vector<Property> changes;
};

TEST_F(TextViewPropertiesTest, WritesConvertToTheStoredTypeAndAnnounceOnce)
{
    // The string's surrounding spaces are accepted, and it is stored as a real.
    view.setProperty(dispid::AngleX, Variant::string(u" 12.5 "));
    EXPECT_EQ(view.getProperty(dispid::AngleX), Variant::real(12.5));
    // Each write is stored in the property's own type: an int16 of -1 reads back as true, and a
    // real of 5.1 as the text "5.1".
    view.setProperty(dispid::Transparent, Variant::int16(-1));
    EXPECT_EQ(view.getProperty(dispid::Transparent), Variant::boolean(true));
    view.setProperty(dispid::Text, Variant::real(5.1));
    EXPECT_EQ(view.text(), u"5.1");
    // One announcement per write, in the order of the writes.
    EXPECT_EQ(changes, (std::vector{Property::AngleX, Property::Transparent, Property::Text}));
}

TEST_F(TextViewPropertiesTest, WritingTheSameValueChangesNothing)
{
    view.setProperty(dispid::PositionZ, Variant::real(-5.0)); // the default
    view.setProperty(dispid::Transparent, Variant::boolean(false));
    view.setProperty(dispid::Text, Variant::string(u"Morvex"));
    // A real 5.0 equals the stored 5 once it is converted, so it is no change.
    view.set(Property::Quality, Variant::real(5.0)); // same value through another tag
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextViewPropertiesTest, NonFiniteAnglesAndPositionsAreRejectedAndChangeNothing)
{
    const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::nan("")};
    // Each of the four ids must refuse infinity, minus infinity and NaN, and keep its value.
    for (DispId id : {dispid::AngleX, dispid::AngleY, dispid::AngleZ, dispid::PositionZ}) {
        const Variant before = view.getProperty(id);
        for (double v : bad)
            EXPECT_THROW(view.setProperty(id, Variant::real(v)), InvalidArgumentError) << id;
        EXPECT_EQ(view.getProperty(id), before);
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextViewPropertiesTest, OutOfRangeValuesNameThePropertyAndChangeNothing)
{
    struct Case {
        const char* name;
        Property property;
        Variant value;
    };
    // Each value lies just outside what its property takes; for Quality, 0 and 11 are refused
    // while 5 and 7 are accepted elsewhere.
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
            // The message must carry the property's name from the property table.
            EXPECT_NE(std::string(e.what()).find(propertyInfo(c.property).name), std::string::npos) << e.what();
        }
        EXPECT_EQ(view.get(c.property), before) << c.name;
    }
    // A value of the wrong kind is a different error from one out of range; " 12.5 " converted
    // above, but "abc" cannot.
    EXPECT_THROW(view.set(Property::Font, Variant::real(1)), TypeMismatchError);
    EXPECT_THROW(view.set(Property::AngleY, Variant::string(u"abc")), TypeMismatchError);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextViewPropertiesTest, EveryPropertyHasItsDispatchIdAndAStoredValueOfItsTag)
{
    for (const PropertyInfo& row : propertyTable()) {
        const Variant value = view.getProperty(row.id);
        EXPECT_EQ(value.type(), row.storedAs) << row.name;
        // Whatever a read returns, a write of it must accept, and since it is unchanged, it
        // announces nothing.
        EXPECT_NO_THROW(view.setProperty(row.id, value)) << row.name; // what a read gives, a write takes
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextViewPropertiesTest, FontWritesCompareByContent)
{
    // A new object that copies the current font is equal by content, so writing it announces
    // nothing.
    auto font = std::make_shared<FontObject>(view.font());
    view.set(Property::Font, Variant::object(font));
    EXPECT_TRUE(changes.empty());
    auto bigger = std::make_shared<FontObject>(view.font());
    // 120000 ten-thousandths of a point is 12 points, as checked below.
    bigger->sizeTenThousandths = 120000;
    view.set(Property::Font, Variant::object(bigger));
    EXPECT_EQ(changes, std::vector{Property::Font});
    EXPECT_DOUBLE_EQ(view.font().pointSize(), 12.0);
}

TEST_F(TextViewPropertiesTest, RestoreIsAllOrNothing)
{
    SavedState state;
    // Record i sits at offset 12 + 10 * i, so the failing record's offset can be computed: index k
    // gives 12 + 10k.
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        state.values[i] = {12 + 10 * i, view.get(static_cast<Property>(i))};
    state.values[static_cast<std::size_t>(Property::AngleX)].value = Variant::real(45.0);
    state.values[static_cast<std::size_t>(Property::Quality)].value = Variant::int32(42);
    try {
        view.restore(state);
        FAIL() << "no error";
    } catch (const SavedStateError& e) {
        // The error names the offset and the property of the first bad record.
        EXPECT_EQ(e.offset(), 12u + 10 * static_cast<std::size_t>(Property::Quality));
        EXPECT_NE(std::string(e.what()).find("Quality"), std::string::npos) << e.what();
    }
    // AngleX's valid 45 was not applied, because a later record failed.
    EXPECT_EQ(view.number(Property::AngleX), 0.0);
    EXPECT_TRUE(changes.empty());

    state.values[static_cast<std::size_t>(Property::Quality)].value = Variant::int32(7);
    view.restore(state);
    EXPECT_EQ(view.number(Property::AngleX), 45.0);
    EXPECT_EQ(view.integer(Property::Quality), 7);
    // Only the two records that differ from the current values are announced; the rest equal what
    // is stored.
    EXPECT_EQ(changes, (std::vector{Property::AngleX, Property::Quality}));
}

} // namespace
