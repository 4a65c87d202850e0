#include "model/VariantConversions.h"

#include "model/Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace morvex {
namespace {

[[noreturn]] void mismatch(const Variant& value, std::string_view target)
{
    throw TypeMismatchError("type mismatch: cannot convert " + value.describe() + " to " + std::string(target));
}

// Only these four ASCII characters count as blanks; any other whitespace stays in the text and
// makes a numeric string fail to parse.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view trimmed(std::u16string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Roughly log10 of a decimal literal known to be out of double's range: the position of its
// first significant digit relative to the decimal point, plus its exponent.
long decimalMagnitude(std::string_view s)
{
    // For example, "0.001e400" has two zeros after the point, so position is -2 and the result 398
    // (overflow); "1e-400" gives 1 - 400 = -399 (underflow).
    const std::size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.remove_prefix(1);
        for (char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        if (negative)
            exponent = -exponent;
    }
    long position = 0;
    bool seenPoint = false;
    for (char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
        } else if (c != '0') {
            break;
        } else if (seenPoint) {
            --position;
        }
    }
    const std::size_t point = mantissa.find('.');
    const std::size_t intDigits = point == std::string_view::npos ? mantissa.size() : point;
    std::size_t leadingZeros = 0;
    while (leadingZeros < intDigits && mantissa[leadingZeros] == '0')
        ++leadingZeros;
    // With a non-zero integer digit, position becomes the count of integer digits after leading
    // zeros (3 for "123"), replacing the fractional count above.
    if (leadingZeros < intDigits)
        position = static_cast<long>(intDigits - leadingZeros);
    return position + exponent;
}

// Parses a decimal number such as "12", "-0.5", " +1.5e3 ". Accepts only the characters of
// a decimal literal, so "nan", "inf" and hexadecimal forms are rejected.
bool parseNumber(std::u16string_view text, double& out, bool& overflow)
{
    text = trimmed(text);
    std::string ascii;
    for (char16_t c : text) {
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
        if (!allowed)
            return false;
        ascii += static_cast<char>(c);
    }
    std::string_view s = ascii;
    bool negative = false;
    // The sign is stripped by hand and applied at the end, since from_chars does not take a
    // leading '+'.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A digit or point must follow the sign, which rejects "e5", "+-1" and an empty string.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.'))
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Any unparsed remainder, such as the second point of "1.2.3" or a bare trailing "e", makes
    // the whole text fail.
    if (end != s.data() + s.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when out of range: tell overflow (an error) from
        // underflow (harmless, the value is 0) by the decimal magnitude of the literal.
        overflow = decimalMagnitude(s) > 0;
        if (overflow)
            return false;
        v = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    out = negative ? -v : v;
    return true;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view ascii)
{
    if (a.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        char16_t d = ascii[i];
        if (d >= u'A' && d <= u'Z')
            d = static_cast<char16_t>(d - u'A' + u'a');
        if (c != d)
            return false;
    }
    return true;
}

std::u16string asciiToU16(std::string_view s) { return {s.begin(), s.end()}; }

} // namespace

double toDouble(const Variant& value)
{
    switch (value.type()) {
    case VarType::Empty: return 0.0;
    case VarType::Int16: return value.asInt16();
    case VarType::Int32: return value.asInt32();
    case VarType::UInt32: return value.asUInt32();
    case VarType::Double: return value.asDouble();
    case VarType::Bool: return value.asBool() ? -1.0 : 0.0;
    case VarType::String: {
        double v = 0;
        bool overflow = false;
        if (parseNumber(value.asString(), v, overflow))
            return v;
        // An out-of-range literal such as "1e400" is an OverflowError; any other unparsable string
        // is a type mismatch.
        if (overflow)
            throw OverflowError("overflow: " + value.describe() + " is too large for a double");
        mismatch(value, "double");
    }
    case VarType::Object: break;
    }
    mismatch(value, "double");
}

bool toBool(const Variant& value)
{
    switch (value.type()) {
    case VarType::Bool: return value.asBool();
    case VarType::String: {
        // Blanks are trimmed first, so " TRUE " is true. A numeric string is true when it is
        // non-zero, and one too large for a double also counts as true.
        const std::u16string_view s = trimmed(value.asString());
        if (equalsIgnoringCase(s, u"true"))
            return true;
        if (equalsIgnoringCase(s, u"false"))
            return false;
        double v = 0;
        bool overflow = false;
        if (parseNumber(s, v, overflow))
            return v != 0.0;
        if (overflow)
            return true;
        mismatch(value, "boolean");
    }
    case VarType::Object: mismatch(value, "boolean");
    default: {
        const double v = toDouble(value);
        return v != 0.0 && !std::isnan(v);
    }
    }
}

std::u16string toString(const Variant& value)
{
    switch (value.type()) {
    case VarType::Empty: return {};
    case VarType::Int16: return asciiToU16(std::to_string(value.asInt16()));
    case VarType::Int32: return asciiToU16(std::to_string(value.asInt32()));
    case VarType::UInt32: return asciiToU16(std::to_string(value.asUInt32()));
    case VarType::Bool: return value.asBool() ? u"True" : u"False";
    case VarType::String: return value.asString();
    case VarType::Double: {
        const double v = value.asDouble();
        if (std::isnan(v))
            return u"NaN";
        if (std::isinf(v))
            return v > 0 ? u"Infinity" : u"-Infinity";
        char buf[32];
        // %.15G keeps up to 15 significant digits and drops trailing zeros: 0.1 gives "0.1", 1e20
        // gives "1E+20".
        std::snprintf(buf, sizeof buf, "%.15G", v);
        return asciiToU16(buf);
    }
    case VarType::Object: break;
    }
    mismatch(value, "string");
}

std::int32_t toInt32(const Variant& value)
{
    const double v = toDouble(value);
    const double r = std::nearbyint(v); // the default rounding mode rounds half to even
    // The test is written as a negated range check so that NaN, which fails every comparison, is
    // reported as overflow along with the infinities; before it, 2.5 rounds to 2 and 3.5 to 4.
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw OverflowError("overflow: cannot convert " + value.describe() + " to a 32-bit integer");
    return static_cast<std::int32_t>(r);
}

} // namespace morvex
