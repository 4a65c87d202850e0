/*
 * Checks the dispatch contract of TextViewProperties and HostWrapper. It covers the fixed dispatch
 * ids, the error and exact message that each unknown id or bad argument raises, and how the
 * wrapper forwards property calls to the view. The view alone refuses PlaceAtBack, but the wrapper
 * handles it by calling its placement callback. Tests read the view and a recorded list of
 * placements to see which path a call took.
 */
#include "model/Errors.h"
#include "model/HostWrapper.h"
#include "model/TextViewProperties.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace morvex;

namespace {

TEST(DispatchIds, MatchTheContract)
{
    EXPECT_EQ(dispid::PositionZ, 7);
    EXPECT_EQ(dispid::AngleX, 13);
    EXPECT_EQ(dispid::AngleY, 14);
    EXPECT_EQ(dispid::AngleZ, 15);
    EXPECT_EQ(dispid::Text, 19);
    EXPECT_EQ(dispid::Transparent, 24);
    EXPECT_EQ(static_cast<std::uint32_t>(dispid::PlaceAtBack), 0x80011001u);
    // Every table row must resolve back to its own property through propertyById, so no two rows
    // can share an id.
    for (const PropertyInfo& row : propertyTable())
        EXPECT_EQ(propertyById(row.id), row.property) << row.name;
}

TEST(Dispatch, UnknownIdIsMemberNotFoundWithTheId)
{
    TextViewProperties view;
    try {
        // 23 is not in the table, and the message prints such small ids in decimal.
        view.getProperty(23);
        FAIL() << "no error";
    } catch (const MemberNotFoundError& e) {
        EXPECT_STREQ(e.what(), "member not found: dispatch id 23");
    }
    EXPECT_THROW(view.setProperty(-1, Variant::real(1)), MemberNotFoundError);
    // AngleX is a property and not a method, so invoking it fails as an unknown member does.
    EXPECT_THROW(view.invoke(dispid::AngleX, {}), MemberNotFoundError);
    try {
        // The view by itself does not know PlaceAtBack, and ids this large are printed in hex.
        view.invoke(dispid::PlaceAtBack, {});
        FAIL() << "no error";
    } catch (const MemberNotFoundError& e) {
        EXPECT_STREQ(e.what(), "member not found: dispatch id 0x80011001");
    }
}

class HostWrapperTest : public testing::Test {
protected:
    TextViewProperties view;
    std::vector<StackingPlace> placements;
    // The callback only records each placement, so tests can check the order of calls and that
    // none happened.
    HostWrapper host{view, [this](StackingPlace p) { placements.push_back(p); }};
};

TEST_F(HostWrapperTest, PassesPropertiesThroughToTheControl)
{
    host.setProperty(dispid::AngleY, Variant::real(5.1));
    EXPECT_EQ(view.number(Property::AngleY), 5.1);
    // After the set, the value read back through the wrapper equals the value the view holds.
    EXPECT_EQ(host.getProperty(dispid::AngleY), Variant::real(5.1));
    EXPECT_THROW(host.getProperty(99), MemberNotFoundError);
    EXPECT_THROW(host.invoke(dispid::Text, {}), MemberNotFoundError);
    EXPECT_TRUE(placements.empty());
}

TEST_F(HostWrapperTest, PlaceAtBackMovesTheControlBehindOrInFront)
{
    const Variant back = Variant::int16(1);
    const Variant front = Variant::int16(0);
    // Argument 1 means back and 0 means front, as the error message below spells out.
    host.invoke(dispid::PlaceAtBack, {&back, 1});
    host.invoke(dispid::PlaceAtBack, {&front, 1});
    EXPECT_EQ(placements, (std::vector{StackingPlace::Back, StackingPlace::Front}));
}

TEST_F(HostWrapperTest, PlaceAtBackRejectsOtherArguments)
{
    struct Case {
        const char* name;
        std::vector<Variant> args;
    };
    const Case cases[] = {
        {"two", {Variant::int16(2)}},
        {"minus_one", {Variant::int16(-1)}},
        {"half", {Variant::real(0.5)}},
        {"no_argument", {}},
        {"two_arguments", {Variant::int16(1), Variant::int16(1)}},
    };
    // Values other than 0 or 1, a non-integral real, or the wrong number of arguments all give
    // InvalidArgumentError, while a string gives TypeMismatchError.
    for (const Case& c : cases)
        EXPECT_THROW(host.invoke(dispid::PlaceAtBack, c.args), InvalidArgumentError) << c.name;
    EXPECT_THROW(host.invoke(dispid::PlaceAtBack, std::vector{Variant::string(u"back")}), TypeMismatchError);
    EXPECT_THROW(host.getProperty(dispid::PlaceAtBack), MemberNotFoundError);
    // None of the rejected calls may reach the callback.
    EXPECT_TRUE(placements.empty());

    try {
        host.invoke(dispid::PlaceAtBack, std::vector{Variant::int16(2)});
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "invalid argument: PlaceAtBack takes 0 (front) or 1 (back), got 16-bit integer 2");
    }
}

} // namespace
