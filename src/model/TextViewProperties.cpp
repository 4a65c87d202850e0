/*
 * Keeps the view's current value for every property, normalised to its table kind before it is
 * stored, and reports each actual change to a listener. Contract calls resolve a dispatch id to a
 * property and go through set, which normalises and then stores. Batch set and restore normalise
 * every value before storing any, so one bad value leaves all properties unchanged. Because stored
 * values are canonical, accessors such as font and picture can cast without checking.
 */
#include "model/TextViewProperties.h"

#include "model/Errors.h"
#include "model/VariantConversions.h"

#include "base/Limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace morvex {
namespace {

std::string rangeText(const PropertyInfo& info)
{
    // Numbers are printed with the same string conversion a Variant uses, so bounds read as a
    // value would convert.
    auto number = [](double v) { return toUtf8(toString(Variant::real(v))); };
    // BevelSize, bounded only above, reads "at most" its maximum; Specular, with finite bounds,
    // reads "from" 0 "to" 1.
    if (std::isinf(info.min))
        return "at most " + number(info.max);
    if (std::isinf(info.max))
        return "at least " + number(info.min);
    return "from " + number(info.min) + " to " + number(info.max);
}

[[noreturn]] void invalid(const PropertyInfo& info, const std::string& rule, const Variant& value)
{
    throw InvalidArgumentError("invalid argument: " + std::string(info.name) + " " + rule + ", got " +
                               value.describe());
}

std::string quoted(const std::u16string& text)
{
    return "\"" + toUtf8(text) + "\"";
}

// Font and picture messages name the field that was refused and its value: "got object Font"
// alone does not say what to fix.
Variant normalizeFont(const PropertyInfo& info, const Variant& value)
{
    if (value.type() != VarType::Object)
        throw TypeMismatchError("type mismatch: cannot convert " + value.describe() + " to a font");
    // A non-font object fails here as an invalid argument; a value that is not an object at all
    // has already failed above as a type mismatch.
    const auto font = std::dynamic_pointer_cast<const FontObject>(value.asObject());
    if (!font)
        invalid(info, "must be a font object", value);
    // The message cuts the name to 64 characters but reports its full length.
    if (font->name.empty() || font->name.size() > 255)
        throw InvalidArgumentError("invalid argument: Font family name must have 1 to 255 characters, got name " +
                                   quoted(font->name.substr(0, 64)) + " (" + std::to_string(font->name.size()) +
                                   " characters)");
    if (font->weight > 1000)
        throw InvalidArgumentError("invalid argument: Font weight must be from 0 to 1000, got weight " +
                                   std::to_string(font->weight));
    // The literal is 163835000, which is 16383.5 points in 1/10000-point units.
    if (font->sizeTenThousandths == 0 || font->sizeTenThousandths > 16'383'5000u)
        throw InvalidArgumentError("invalid argument: Font size must be above 0 and at most 16383.5 points, got size " +
                                   toUtf8(toString(Variant::real(font->pointSize()))) + " points");
    return value;
}

Variant normalizePicture(const PropertyInfo& info, const Variant& value)
{
    if (value.type() != VarType::Object)
        throw TypeMismatchError("type mismatch: cannot convert " + value.describe() + " to a picture");
    const ObjectRef& object = value.asObject();
    // A null object is Nothing, which the Picture property accepts.
    if (!object)
        return value;
    const auto* picture = dynamic_cast<const PictureObject*>(object.get());
    if (!picture)
        invalid(info, "must be a picture object or Nothing", value);
    if (picture->width <= 0 || picture->height <= 0)
        throw InvalidArgumentError("invalid argument: Picture width and height must be above 0, got width " +
                                   std::to_string(picture->width) + " and height " + std::to_string(picture->height));
    // Width and height are positive at this point, so the size_t product is the pixel count: a 3 x
    // 2 picture needs 6 pixels.
    const auto expected = static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height);
    if (picture->pixels.size() != expected)
        throw InvalidArgumentError("invalid argument: Picture pixels must number width x height (" +
                                   std::to_string(expected) + "), got " + std::to_string(picture->pixels.size()) +
                                   " pixels");
    return value;
}

} // namespace

Variant TextViewProperties::defaultValue(const PropertyInfo& info)
{
    const DefaultValue& d = info.defaultValue;
    switch (info.kind) {
    case ValueKind::Number: return Variant::real(d.number);
    case ValueKind::Color: return Variant::uint32(static_cast<std::uint32_t>(d.number));
    case ValueKind::OptionalColor: return Variant::int32(static_cast<std::int32_t>(d.number));
    case ValueKind::Flag: return Variant::boolean(d.number != 0.0);
    case ValueKind::Text: return Variant::string(std::u16string(d.text));
    case ValueKind::Integer:
    case ValueKind::Samples:
        // Integer kinds take the row's stored tag: Int16 for Alignment, Int32 for the other rows,
        // matching what normalize produces.
        return info.storedAs == VarType::Int16 ? Variant::int16(static_cast<std::int16_t>(d.number))
                                               : Variant::int32(static_cast<std::int32_t>(d.number));
    case ValueKind::Font: {
        auto font = std::make_shared<FontObject>();
        font->name = std::u16string(d.text);
        font->weight = d.fontWeight;
        // Converts points to 1/10000 points with rounding: 8.25 gives 82500.
        font->sizeTenThousandths = static_cast<std::uint32_t>(d.number * 10000.0 + 0.5);
        return Variant::object(std::move(font));
    }
    case ValueKind::Picture: return Variant::nothing();
    }
    // Reached only if a ValueKind gains an entry without a case here.
    return {};
}

TextViewProperties::TextViewProperties()
{
    // Defaults are written straight into the slots, bypassing store, so no change is reported.
    for (const PropertyInfo& row : propertyTable())
        m_values[index(row.property)] = defaultValue(row);
}

Variant TextViewProperties::normalize(Property property, Variant value)
{
    const PropertyInfo& info = propertyInfo(property);
    switch (info.kind) {
    case ValueKind::Number: {
        const double v = toDouble(value);
        // NaN and infinities are refused even for rows whose bounds are infinite.
        if (!std::isfinite(v))
            invalid(info, "must be a finite number", value);
        if (v < info.min || v > info.max)
            invalid(info, "must be " + rangeText(info), value);
        return Variant::real(v);
    }
    case ValueKind::Color: {
        const double v = toDouble(value);
        // The negated test also refuses NaN, for which every comparison is false; a value of 1.5
        // fails the floor test.
        if (!(v >= info.min && v <= info.max) || v != std::floor(v))
            invalid(info, "must be a colour 0x00BBGGRR (0 to 16777215)", value);
        return Variant::uint32(static_cast<std::uint32_t>(v));
    }
    case ValueKind::OptionalColor: {
        const double v = toDouble(value);
        // -1 is the only negative value allowed; -2 and 0x1000000 are both refused.
        if (!(v == -1.0 || (v >= 0.0 && v <= info.max)) || v != std::floor(v))
            invalid(info, "must be -1 (none) or a colour 0x00BBGGRR (0 to 16777215)", value);
        return Variant::int32(static_cast<std::int32_t>(v));
    }
    case ValueKind::Integer: {
        const std::int32_t v = toInt32(value);
        if (v < info.min || v > info.max)
            invalid(info, "must be " + rangeText(info), value);
        // Alignment is narrowed to 16 bits only after its 0-to-2 check, so the cast cannot wrap.
        return info.storedAs == VarType::Int16 ? Variant::int16(static_cast<std::int16_t>(v)) : Variant::int32(v);
    }
    case ValueKind::Samples: {
        const std::int32_t v = toInt32(value);
        // Membership in kAntialiasingChoices decides here, not the row's min and max.
        if (std::find(std::begin(kAntialiasingChoices), std::end(kAntialiasingChoices), v) ==
            std::end(kAntialiasingChoices))
            invalid(info, "must be 0 (none), 2, 4 or 8 samples per pixel", value);
        return Variant::int32(v);
    }
    case ValueKind::Flag: return Variant::boolean(toBool(value));
    case ValueKind::Text:
        if (value.type() == VarType::String)
            return value; // as it is: a long text is not copied again
        return Variant::string(toString(value));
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
    store(property, normalize(property, value));
}

void TextViewProperties::set(std::span<const std::pair<Property, Variant>> values)
{
    set(std::vector<std::pair<Property, Variant>>(values.begin(), values.end()));
}

void TextViewProperties::set(std::vector<std::pair<Property, Variant>>&& values)
{
    std::vector<Variant> normalized;
    normalized.reserve(values.size());
    // Every value is normalised before any is stored, so a single bad value throws with nothing
    // changed.
    for (auto& [property, value] : values)
        normalized.push_back(normalize(property, std::move(value)));
    // A property listed twice is stored twice; the later value wins, and the listener hears each
    // change.
    for (std::size_t i = 0; i < values.size(); ++i)
        store(values[i].first, std::move(normalized[i]));
}

void TextViewProperties::store(Property property, Variant value)
{
    Variant& slot = m_values[index(property)];
    // An equal value returns early, with no listener call, so setting the same value twice
    // notifies only once.
    if (slot == value)
        return;
    slot = std::move(value);
    // The listener runs after the slot is updated, so it reads the new value.
    if (m_listener)
        m_listener(property);
}

std::int32_t TextViewProperties::integer(Property property) const
{
    const Variant& v = get(property);
    // Integer rows hold Int16 (Alignment) or Int32; either widens to int32.
    return v.type() == VarType::Int16 ? v.asInt16() : v.asInt32();
}

std::optional<std::uint32_t> TextViewProperties::optionalColor(Property property) const
{
    // Meant for OptionalColor rows, which are stored as Int32; -1 becomes nullopt.
    const std::int32_t v = get(property).asInt32();
    if (v < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

const FontObject& TextViewProperties::font() const
{
    // Font always holds a FontObject: its default is one, and normalizeFont stores nothing else.
    return static_cast<const FontObject&>(*get(Property::Font).asObject());
}

const PictureObject* TextViewProperties::picture() const
{
    // Nothing gives nullptr; any other stored value has passed normalizePicture's class check.
    return static_cast<const PictureObject*>(get(Property::Picture).asObject().get());
}

void TextViewProperties::restore(const SavedState& state)
{
    static_assert(kRecordSlotCount == kSavedStateValueCount, "one property per record value");
    std::array<Variant, kRecordSlotCount> values;
    // First pass: normalise all 23 values. A failure is rethrown with the value's record offset
    // and property name, and nothing is stored.
    for (std::size_t slot = 0; slot < kRecordSlotCount; ++slot) {
        const Property property = propertyAtRecordSlot(slot);
        const TaggedValue& tagged = state.values[slot];
        try {
            values[slot] = normalize(property, tagged.value);
        } catch (const ComponentError& e) {
            // A bad BackColor, for example, yields "saved state: at offset N: value 14
            // (BackColor): " followed by the original message.
            throw SavedStateError(tagged.offset, "value " + std::to_string(slot + 1) + " (" +
                                                     std::string(propertyInfo(property).name) + "): " + e.what());
        }
    }
    for (std::size_t slot = 0; slot < kRecordSlotCount; ++slot)
        store(propertyAtRecordSlot(slot), std::move(values[slot]));
}

} // namespace morvex
