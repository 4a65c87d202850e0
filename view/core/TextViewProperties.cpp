/*
 * Keeps one canonical Variant per property and checks every value on its way in. A value from a
 * host or from a saved record passes through normalize, which converts it to the row's storedAs
 * type and checks its range. It then goes to store, which replaces the slot and calls the listener
 * only when the value differs. A bad value throws before store is reached, so a failed set leaves
 * the property unchanged, and restore checks the whole record before storing any of it.
 */
#include "TextViewProperties.h"

#include "Errors.h"
#include "VariantConversions.h"

#include <cmath>
#include <memory>

namespace morvex {
namespace {

std::string rangeText(const PropertyInfo& info)
{
    // Limits are printed through the same double-to-string conversion that values use, then
    // converted to UTF-8 for the message.
    auto number = [](double v) { return toUtf8(toString(Variant::real(v))); };
    return "from " + number(info.min) + " to " + number(info.max);
}

// Marked [[noreturn]] so the normalizers can call it instead of returning. The message reads
// "invalid argument: <name> <rule>, got <value>".
[[noreturn]] void invalid(const PropertyInfo& info, const std::string& rule, const Variant& value)
{
    throw InvalidArgumentError("invalid argument: " + std::string(info.name) + " " + rule + ", got " +
                               value.describe());
}

Variant normalizeFont(const PropertyInfo& info, const Variant& value)
{
    if (value.type() != VarType::Object)
        throw TypeMismatchError("type mismatch: cannot convert " + value.describe() + " to a font");
    // A null object, or an object of any other class, fails the cast and counts as an invalid
    // argument, so unlike Picture the font can never be Nothing.
    const auto font = std::dynamic_pointer_cast<const FontObject>(value.asObject());
    if (!font)
        invalid(info, "must be a font object", value);
    if (font->name.empty() || font->name.size() > 255)
        invalid(info, "needs a family name of 1 to 255 characters", value);
    if (font->weight > 1000)
        invalid(info, "weight must be from 0 to 1000", value);
    // Sizes are in ten-thousandths of a point: 163835000 is 16383.5 points, and the default of
    // 82500 is 8.25.
    if (font->sizeTenThousandths == 0 || font->sizeTenThousandths > 16'383'5000u)
        invalid(info, "size must be above 0 and at most 16383.5 points", value);
    return value;
}

Variant normalizePicture(const PropertyInfo& info, const Variant& value)
{
    if (value.type() != VarType::Object)
        throw TypeMismatchError("type mismatch: cannot convert " + value.describe() + " to a picture");
    const ObjectRef& object = value.asObject();
    // A null object is Nothing and is accepted as it is.
    if (!object)
        return value;
    const auto* picture = dynamic_cast<const PictureObject*>(object.get());
    if (!picture)
        invalid(info, "must be a picture object or Nothing", value);
    // The dimensions are multiplied as size_t so large values cannot overflow int. For example, a
    // 4 by 3 picture needs exactly 12 pixels.
    if (picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height))
        invalid(info, "needs width x height pixels", value);
    return value;
}

} // namespace

// Sets a default for every slot. font() relies on the Font slot always holding a FontObject, which
// this constructor and normalizeFont both keep true. Under the 0x00BBGGRR layout, the foreground
// 0x00FF0000 is pure blue and the background is a mid grey.
TextViewProperties::TextViewProperties()
{
    auto font = std::make_shared<FontObject>();
    font->name = u"Arial Black";
    font->weight = 700;
    font->sizeTenThousandths = 82500;

    using enum Property;
    m_values[index(Extrusion)] = Variant::real(0.3);
    m_values[index(LightX)] = Variant::real(0.0);
    m_values[index(LightY)] = Variant::real(15.0);
    m_values[index(LightZ)] = Variant::real(25.0);
    m_values[index(PositionX)] = Variant::real(0.0);
    m_values[index(PositionY)] = Variant::real(0.0);
    m_values[index(PositionZ)] = Variant::real(-5.0);
    m_values[index(ScaleX)] = Variant::real(1.0);
    m_values[index(ScaleY)] = Variant::real(1.0);
    m_values[index(ScaleZ)] = Variant::real(1.0);
    m_values[index(AngleX)] = Variant::real(0.0);
    m_values[index(AngleY)] = Variant::real(0.0);
    m_values[index(AngleZ)] = Variant::real(0.0);
    m_values[index(BackColor)] = Variant::uint32(0x00C0C0C0);
    m_values[index(ForeColor)] = Variant::uint32(0x00FF0000);
    m_values[index(Lighting)] = Variant::boolean(true);
    m_values[index(Text)] = Variant::string(u"Morvex");
    m_values[index(Font)] = Variant::object(std::move(font));
    m_values[index(Alignment)] = Variant::int16(1);
    m_values[index(Specular)] = Variant::real(0.5);
    m_values[index(Transparent)] = Variant::boolean(false);
    m_values[index(Picture)] = Variant::nothing();
    m_values[index(Quality)] = Variant::int32(5);
}

Variant TextViewProperties::normalize(Property property, const Variant& value)
{
    const PropertyInfo& info = propertyInfo(property);
    switch (info.kind) {
    case ValueKind::Number: {
        const double v = toDouble(value);
        // NaN and infinities fail here, so rows with infinite limits still admit only finite
        // values. Bounds are inclusive: Extrusion takes 0.01 but not 0.005.
        if (!std::isfinite(v))
            invalid(info, "must be a finite number", value);
        if (v < info.min || v > info.max)
            invalid(info, "must be " + rangeText(info), value);
        return Variant::real(v);
    }
    case ValueKind::Color: {
        const double v = toDouble(value);
        // The range test is written negated so that NaN is rejected too. For example, 255.5 fails
        // the whole-number test and 16777216 fails the range.
        if (!(v >= info.min && v <= info.max) || v != std::floor(v))
            invalid(info, "must be a colour 0x00BBGGRR (0 to 16777215)", value);
        return Variant::uint32(static_cast<std::uint32_t>(v));
    }
    case ValueKind::Integer: {
        const std::int32_t v = toInt32(value);
        // Rejects values such as Alignment 3 or Quality 0; the tag of the result then follows the
        // row's storedAs.
        if (v < info.min || v > info.max)
            invalid(info, "must be " + rangeText(info), value);
        return info.storedAs == VarType::Int16 ? Variant::int16(static_cast<std::int16_t>(v)) : Variant::int32(v);
    }
    case ValueKind::Flag: return Variant::boolean(toBool(value));
    case ValueKind::Text: return Variant::string(toString(value));
    case ValueKind::Font: return normalizeFont(info, value);
    case ValueKind::Picture: return normalizePicture(info, value);
    }
    throw InvalidArgumentError("invalid argument: unknown property kind");
}

Variant TextViewProperties::getProperty(DispId id)
{
    const auto property = propertyById(id);
    if (!property)
        throwMemberNotFound(id);
    return get(*property);
}

void TextViewProperties::setProperty(DispId id, const Variant& value)
{
    const auto property = propertyById(id);
    if (!property)
        throwMemberNotFound(id);
    set(*property, value);
}

void TextViewProperties::set(Property property, const Variant& value)
{
    // normalize runs before store, so a value that throws never reaches the slot or the listener.
    store(property, normalize(property, value));
}

void TextViewProperties::store(Property property, Variant value)
{
    Variant& slot = m_values[index(property)];
    // Setting a value equal to the current one does nothing and does not notify the listener.
    if (slot == value)
        return;
    slot = std::move(value);
    if (m_listener)
        m_listener(property);
}

std::int32_t TextViewProperties::integer(Property property) const
{
    const Variant& v = get(property);
    return v.type() == VarType::Int16 ? v.asInt16() : v.asInt32();
}

const FontObject& TextViewProperties::font() const
{
    return static_cast<const FontObject&>(*get(Property::Font).asObject());
}

const PictureObject* TextViewProperties::picture() const
{
    // Null when Picture is Nothing.
    return static_cast<const PictureObject*>(get(Property::Picture).asObject().get());
}

void TextViewProperties::restore(const SavedState& state)
{
    std::array<Variant, kPropertyCount> values;
    static_assert(kPropertyCount == kSavedStateValueCount, "one record value per property");
    for (std::size_t i = 0; i < kPropertyCount; ++i) {
        const auto property = static_cast<Property>(i);
        const TaggedValue& tagged = state.values[i];
        try {
            values[i] = normalize(property, tagged.value);
        } catch (const ComponentError& e) {
            // The error points at the value's offset in the record and numbers the value from 1
            // along with its name, so a bad font gives "value 18 (Font): ...".
            throw SavedStateError(tagged.offset, "value " + std::to_string(i + 1) + " (" +
                                                     std::string(propertyInfo(property).name) + "): " + e.what());
        }
    }
    // Reached only after every value has been normalized; the listener then fires for each changed
    // property in enum order.
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        store(static_cast<Property>(i), std::move(values[i]));
}

} // namespace morvex
