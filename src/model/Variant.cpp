/*
 * Implements the variant's tag mapping, checked access, equality and message text, plus
 * UTF-16/UTF-8 conversion. Every typed accessor goes through one lookup that throws
 * TypeMismatchError naming the wanted tag and the held value, and describe spells numbers through
 * toString.
 */
#include "model/Variant.h"

#include "model/Errors.h"
#include "model/VariantConversions.h"

#include <bit>
#include <cstring>

namespace morvex {

std::string_view typeName(VarType type) noexcept
{
    switch (type) {
    case VarType::Empty: return "empty";
    case VarType::Int16: return "16-bit integer";
    case VarType::Int32: return "32-bit integer";
    case VarType::Double: return "double";
    case VarType::String: return "string";
    case VarType::Object: return "object";
    case VarType::Bool: return "boolean";
    case VarType::UInt32: return "unsigned 32-bit integer";
    }
    return "unknown";
}

Variant Variant::string(std::string_view utf8)
{
    return string(fromUtf8(utf8));
}

VarType Variant::type() const noexcept
{
    // Maps the storage's alternative index to the host tag: index 4, the UTF-16 string, gives
    // String (8). The static_assert makes an alternative added to Storage without a tag fail to
    // compile.
    static constexpr VarType byIndex[] = {VarType::Empty,  VarType::Int16,  VarType::Int32, VarType::Double,
                                          VarType::String, VarType::Object, VarType::Bool,  VarType::UInt32};
    static_assert(std::size(byIndex) == std::variant_size_v<Storage>);
    return byIndex[m_value.index()];
}

template <typename T>
const T& Variant::get(VarType wanted) const
{
    if (const T* p = std::get_if<T>(&m_value))
        return *p;
    // For example, asBool on int32 3 throws "type mismatch: expected boolean, got 32-bit integer
    // 3".
    throw TypeMismatchError("type mismatch: expected " + std::string(typeName(wanted)) + ", got " + describe());
}

std::int16_t Variant::asInt16() const { return get<std::int16_t>(VarType::Int16); }
std::int32_t Variant::asInt32() const { return get<std::int32_t>(VarType::Int32); }
double Variant::asDouble() const { return get<double>(VarType::Double); }
const std::u16string& Variant::asString() const { return get<std::u16string>(VarType::String); }
const ObjectRef& Variant::asObject() const { return get<ObjectRef>(VarType::Object); }
bool Variant::asBool() const { return get<bool>(VarType::Bool); }
std::uint32_t Variant::asUInt32() const { return get<std::uint32_t>(VarType::UInt32); }

bool operator==(const Variant& a, const Variant& b)
{
    if (a.m_value.index() != b.m_value.index())
        return false;
    // Doubles compare by bit pattern, so a NaN equals a NaN with the same bits while 0.0 and -0.0
    // differ.
    if (const auto* x = std::get_if<double>(&a.m_value))
        return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b.m_value));
    if (const auto* x = std::get_if<ObjectRef>(&a.m_value)) {
        const ObjectRef& y = std::get<ObjectRef>(b.m_value);
        // Two Nothings are equal and Nothing never equals an object; otherwise the same pointer or
        // equal content decides.
        if (!*x || !y)
            return !*x && !y;
        return *x == y || (*x)->equals(*y);
    }
    return a.m_value == b.m_value;
}

std::string Variant::describe() const
{
    switch (type()) {
    case VarType::Empty: return "empty";
    case VarType::String: return "string \"" + toUtf8(asString()) + "\"";
    case VarType::Bool: return asBool() ? "boolean true" : "boolean false";
    case VarType::Object:
        return asObject() ? "object " + std::string(asObject()->className()) : "object Nothing";
    // Numbers are spelled by toString, giving for example "32-bit integer 7".
    default: return std::string(typeName(type())) + " " + toUtf8(toString(*this));
    }
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one becomes one code point: 0xD83D 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is skipped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the continuation count: 110 one, 1110 two, 11110 three; a
        // continuation byte or 0xF8 and above gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cont & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values past 0x10FFFF and encoded surrogates; !ok is tested
        // first, so minimum is never indexed with -1.
        if (!ok || c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            // Only the lead byte is consumed and the rest are read again as possible leads: a text
            // ending in "\xE2\x82" yields two U+FFFD.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace morvex
