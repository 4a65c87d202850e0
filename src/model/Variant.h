#pragma once

// Variant values: the tagged values passed to and from a component's properties, as a
// component host passes them. Conversions between them follow the host's coercion rules
// (VariantConversions.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace morvex {

// The type tags, numbered as the host numbers them; the saved-state record stores them as is.
enum class VarType : std::uint16_t {
    Empty = 0,
    Int16 = 2,
    Int32 = 3,
    Double = 5,
    String = 8,
    Object = 9,
    Bool = 11,
    UInt32 = 19,
};

// Name of a tag for messages ("double", "string", ...).
std::string_view typeName(VarType type) noexcept;

// A class identifier in the byte order the record stores it (the usual GUID layout).
using ClassId = std::array<std::uint8_t, 16>;

// An object a variant can carry (a font, a picture). Immutable once made and shared.
class ObjectValue {
public:
    virtual ~ObjectValue() = default;
    virtual ClassId classId() const = 0;
    virtual std::string_view className() const = 0;
    virtual bool equals(const ObjectValue& other) const = 0;
};

using ObjectRef = std::shared_ptr<const ObjectValue>;

class Variant {
public:
    // An empty variant (tag 0).
    Variant() = default;

    static Variant int16(std::int16_t v) { return Variant(std::in_place_index<1>, v); }
    static Variant int32(std::int32_t v) { return Variant(std::in_place_index<2>, v); }
    static Variant real(double v) { return Variant(std::in_place_index<3>, v); }
    static Variant string(std::u16string v) { return Variant(std::in_place_index<4>, std::move(v)); }
    static Variant string(std::string_view utf8);
    static Variant object(ObjectRef v) { return Variant(std::in_place_index<5>, std::move(v)); }
    // An object slot that holds no object.
    static Variant nothing() { return object(nullptr); }
    static Variant boolean(bool v) { return Variant(std::in_place_index<6>, v); }
    static Variant uint32(std::uint32_t v) { return Variant(std::in_place_index<7>, v); }

    VarType type() const noexcept;
    bool isEmpty() const noexcept { return m_value.index() == 0; }

    // Raw access; each throws TypeMismatchError when the variant holds another type.
    std::int16_t asInt16() const;
    std::int32_t asInt32() const;
    double asDouble() const;
    const std::u16string& asString() const;
    const ObjectRef& asObject() const;
    bool asBool() const;
    std::uint32_t asUInt32() const;

    // Same tag and same value; objects compare by content, NaN doubles compare by bits.
    friend bool operator==(const Variant& a, const Variant& b);

    // "double 5.1", "string \"abc\"", "boolean true", "object Font", "empty": for messages.
    std::string describe() const;

private:
    using Storage = std::variant<std::monostate, std::int16_t, std::int32_t, double, std::u16string, ObjectRef, bool,
                                 std::uint32_t>;
    template <std::size_t I, typename Arg>
    Variant(std::in_place_index_t<I> tag, Arg&& arg) : m_value(tag, std::forward<Arg>(arg))
    {
    }

    template <typename T>
    const T& get(VarType wanted) const;

    Storage m_value;
};

// UTF-16 <-> UTF-8 for messages and for callers that keep UTF-8 text. Unpaired surrogates
// become U+FFFD; invalid UTF-8 bytes likewise.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

} // namespace morvex
