#pragma once

// The 3D text view's properties, without any drawing: the values, their validation, and a
// change callback so that a renderer redraws only when something visible changed. Reached
// by dispatch id through the Dispatch contract, or by Property from the renderer.

#include "model/Dispatch.h"
#include "model/FontObject.h"
#include "model/PictureObject.h"
#include "model/Property.h"
#include "model/SavedState.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace morvex {

class TextViewProperties final : public Dispatch {
public:
    using ChangeListener = std::function<void(Property)>;

    // Starts from the defaults of the property table: for the record's values, the settings
    // the design-time record holds.
    TextViewProperties();

    Variant getProperty(DispId id) override;
    void setProperty(DispId id, const Variant& value) override;

    // Converts and validates the value, then stores it. Writing the value a property
    // already has changes nothing and calls no listener. Throws ComponentError and
    // changes nothing when the value is unfit.
    void set(Property property, const Variant& value);
    // Several values at once, all or none: every value is checked before any is stored; the
    // listener then hears of each that changed.
    void set(std::span<const std::pair<Property, Variant>> values);
    // The same taking the values over: a long text is moved into place, not copied.
    void set(std::vector<std::pair<Property, Variant>>&& values);
    const Variant& get(Property property) const { return m_values[index(property)]; }

    double number(Property property) const { return get(property).asDouble(); }
    std::uint32_t color(Property property) const { return get(property).asUInt32(); }
    // An optional colour: nullopt for none (-1).
    std::optional<std::uint32_t> optionalColor(Property property) const;
    // The colour of the walls and bevels: SideColor when one is set, the fore colour otherwise.
    std::uint32_t sideColor() const { return optionalColor(Property::SideColor).value_or(color(Property::ForeColor)); }
    bool flag(Property property) const { return get(property).asBool(); }
    std::int32_t integer(Property property) const;
    const std::u16string& text() const { return get(Property::Text).asString(); }
    const FontObject& font() const;
    const PictureObject* picture() const; // nullptr when Nothing

    // Takes all 23 values of a saved-state record, or none: every value is checked before
    // any is stored. Properties without a record slot keep their values. Errors name the
    // value's offset in the record.
    void restore(const SavedState& state);

    // Called once for each property whose value changed, after it changed. For the owner of
    // the property set: a widget that holds one never hands out a way to replace it.
    void setChangeListener(ChangeListener listener) { m_listener = std::move(listener); }

    // The row's default as a value.
    static Variant defaultValue(const PropertyInfo& info);

    // The canonical value a property stores for value, or a ComponentError saying why not.
    static Variant normalize(Property property, Variant value);

private:
    static std::size_t index(Property p) { return static_cast<std::size_t>(p); }
    void store(Property property, Variant value);

    std::array<Variant, kPropertyCount> m_values;
    ChangeListener m_listener;
};

} // namespace morvex
