#include "model/Errors.h"
#include "model/FontObject.h"
#include "model/VariantConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace morvex;

namespace {

struct DoubleCase {
    const char* name;
    Variant value;
    double expected;
};

class ToDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(ToDouble, CoercesLikeAHost)
{
    EXPECT_EQ(toDouble(GetParam().value), GetParam().expected);
}

// Empty reads as 0 and boolean true as -1. Strings may carry surrounding blanks and tabs, a sign,
// an exponent or a leading point. An underflowing 1e-400 becomes 0 rather than an error, and the
// largest uint32 converts exactly.
INSTANTIATE_TEST_SUITE_P(Variants, ToDouble,
    testing::Values(
        DoubleCase{"empty", Variant(), 0.0},
        DoubleCase{"int16", Variant::int16(-7), -7.0},
        DoubleCase{"int32", Variant::int32(100000), 100000.0},
        DoubleCase{"uint32_top", Variant::uint32(0xFFFFFFFFu), 4294967295.0},
        DoubleCase{"double", Variant::real(5.1), 5.1},
        DoubleCase{"bool_true_is_minus_one", Variant::boolean(true), -1.0},
        DoubleCase{"bool_false", Variant::boolean(false), 0.0},
        DoubleCase{"string_integer", Variant::string(u"12"), 12.0},
        DoubleCase{"string_blanks", Variant::string(u"  -0.5\t"), -0.5},
        DoubleCase{"string_plus_exponent", Variant::string(u"+1.5e3"), 1500.0},
        DoubleCase{"string_leading_point", Variant::string(u".25"), 0.25},
        DoubleCase{"string_underflow_is_zero", Variant::string(u"1e-400"), 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MismatchCase {
    const char* name;
    Variant value;
    const char* message;
};

class ToDoubleRejects : public testing::TestWithParam<MismatchCase> {};

TEST_P(ToDoubleRejects, WithTypeMismatchNamingTheValue)
{
    try {
        toDouble(GetParam().value);
        FAIL() << "no error";
    } catch (const TypeMismatchError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Empty strings, "nan", "inf", hex, two numbers and a lone sign are all refused. The message
// quotes the string, or names the object kind for Nothing and Font.
INSTANTIATE_TEST_SUITE_P(Variants, ToDoubleRejects,
    testing::Values(
        MismatchCase{"word", Variant::string(u"abc"), "type mismatch: cannot convert string \"abc\" to double"},
        MismatchCase{"empty_string", Variant::string(u""), "type mismatch: cannot convert string \"\" to double"},
        MismatchCase{"nan_text", Variant::string(u"nan"), "type mismatch: cannot convert string \"nan\" to double"},
        MismatchCase{"inf_text", Variant::string(u"inf"), "type mismatch: cannot convert string \"inf\" to double"},
        MismatchCase{"hex", Variant::string(u"0x10"), "type mismatch: cannot convert string \"0x10\" to double"},
        MismatchCase{"two_numbers", Variant::string(u"1 2"), "type mismatch: cannot convert string \"1 2\" to double"},
        MismatchCase{"sign_only", Variant::string(u"-"), "type mismatch: cannot convert string \"-\" to double"},
        MismatchCase{"nothing", Variant::nothing(), "type mismatch: cannot convert object Nothing to double"},
        MismatchCase{"font", Variant::object(std::make_shared<FontObject>()),
                     "type mismatch: cannot convert object Font to double"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text whose number exceeds the double range is an OverflowError, a different type from the
// TypeMismatchError of unreadable text.
TEST(ToDoubleOverflow, HugeNumberTextIsAnOverflowNotAMismatch)
{
    EXPECT_THROW(toDouble(Variant::string(u"1e400")), OverflowError);
    EXPECT_THROW(toDouble(Variant::string(u"-123456789e999")), OverflowError);
}

// Any nonzero number is true, including -0.5. The word TRUE is read despite blanks and case, and
// numeric text is judged by its value, so "0.0" is false. Other words and Nothing throw.
TEST(ToBool, FollowsTheHostRules)
{
    EXPECT_TRUE(toBool(Variant::int16(1)));
    EXPECT_TRUE(toBool(Variant::real(-0.5)));
    EXPECT_FALSE(toBool(Variant::int32(0)));
    EXPECT_FALSE(toBool(Variant()));
    EXPECT_TRUE(toBool(Variant::string(u" TRUE ")));
    EXPECT_FALSE(toBool(Variant::string(u"false")));
    EXPECT_TRUE(toBool(Variant::string(u"2")));
    EXPECT_FALSE(toBool(Variant::string(u"0.0")));
    EXPECT_THROW(toBool(Variant::string(u"yes")), TypeMismatchError);
    EXPECT_THROW(toBool(Variant::nothing()), TypeMismatchError);
}

// Empty gives an empty string, large values use the "1E+20" form, true prints as "True", and a
// string passes through unchanged, control characters included.
TEST(ToString, FormatsNumbersAndFlags)
{
    EXPECT_EQ(toString(Variant()), u"");
    EXPECT_EQ(toString(Variant::int16(-3)), u"-3");
    EXPECT_EQ(toString(Variant::uint32(16777215)), u"16777215");
    EXPECT_EQ(toString(Variant::real(5.1)), u"5.1");
    EXPECT_EQ(toString(Variant::real(0.1 + 0.2)), u"0.3"); // 15 significant digits
    EXPECT_EQ(toString(Variant::real(1e20)), u"1E+20");
    EXPECT_EQ(toString(Variant::boolean(true)), u"True");
    EXPECT_EQ(toString(Variant::string(u"Morvex\rActiveX")), u"Morvex\rActiveX");
    EXPECT_THROW(toString(Variant::nothing()), TypeMismatchError);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2. 3e9 exceeds int32
// and NaN has no integer, both OverflowError.
TEST(ToInt32, RoundsHalfToEvenAndRejectsOverflow)
{
    EXPECT_EQ(toInt32(Variant::real(2.5)), 2);
    EXPECT_EQ(toInt32(Variant::real(3.5)), 4);
    EXPECT_EQ(toInt32(Variant::string(u"-1.5")), -2);
    EXPECT_THROW(toInt32(Variant::real(3e9)), OverflowError);
    EXPECT_THROW(toInt32(Variant::real(std::nan(""))), OverflowError);
}

// The tag numbers are fixed values, so changing an enumerator would fail here.
TEST(VariantValue, TagsAndEquality)
{
    EXPECT_EQ(Variant().type(), VarType::Empty);
    EXPECT_EQ(static_cast<int>(Variant::int16(1).type()), 2);
    EXPECT_EQ(static_cast<int>(Variant::int32(1).type()), 3);
    EXPECT_EQ(static_cast<int>(Variant::real(1).type()), 5);
    EXPECT_EQ(static_cast<int>(Variant::string(u"").type()), 8);
    EXPECT_EQ(static_cast<int>(Variant::nothing().type()), 9);
    EXPECT_EQ(static_cast<int>(Variant::boolean(true).type()), 11);
    EXPECT_EQ(static_cast<int>(Variant::uint32(1).type()), 19);

    EXPECT_EQ(Variant::real(1.0), Variant::real(1.0));
    EXPECT_NE(Variant::real(1.0), Variant::int32(1)); // same value, other tag
    // NaN equals NaN under Variant equality, unlike double comparison, so a NaN value still
    // compares equal to itself in stored-value checks.
    EXPECT_EQ(Variant::real(std::nan("")), Variant::real(std::nan("")));

    auto a = std::make_shared<FontObject>();
    auto b = std::make_shared<FontObject>();
    a->name = b->name = u"Lato";
    EXPECT_EQ(Variant::object(a), Variant::object(b)); // by content
    b->weight = 900;
    EXPECT_NE(Variant::object(a), Variant::object(b));
    EXPECT_NE(Variant::object(a), Variant::nothing());
    // asDouble does not convert: an int16 asked for as double throws.
    EXPECT_THROW(Variant::int16(1).asDouble(), TypeMismatchError);
}

// A string with accents, a euro sign and a surrogate pair must survive a round trip. A lone high
// surrogate encodes as the replacement character. A truncated sequence gives one replacement, and
// each byte of the overlong form gives its own.
TEST(Utf, RoundTripsAndReplacesBrokenSequences)
{
    const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001F600";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(fromUtf8("a\xC3"), u"a\uFFFD");    // truncated sequence
    EXPECT_EQ(fromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong form
}

} // namespace
