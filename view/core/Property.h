#pragma once

// The property set of the 3D text view: one row per property with its dispatch id, its
// kind of value and its range. The order of the rows is the order of the values in the
// saved-state record.

#include "Dispatch.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace morvex {

enum class Property : std::size_t {
    Extrusion,   // depth of the letters as a fraction of the em height
    LightX,      // light position in view space
    LightY,
    LightZ,
    PositionX,
    PositionY,
    PositionZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    AngleX,      // degrees, never wrapped
    AngleY,
    AngleZ,
    BackColor,   // 0x00BBGGRR
    ForeColor,
    Lighting,    // shaded when true, flat colour when false
    Text,        // a carriage return, CR LF or LF starts a new line
    Font,
    Alignment,   // of the lines: 0 left, 1 centre, 2 right
    Specular,    // strength of the highlight, 0 to 1
    Transparent, // the parent shows through wherever no letter is drawn
    Picture,     // background picture, or Nothing
    Quality,     // fineness of curve flattening, 1 to 10
    Count
};

inline constexpr std::size_t kPropertyCount = static_cast<std::size_t>(Property::Count);

enum class ValueKind {
    Number,  // any finite double within [min, max]
    Color,   // integer 0x00BBGGRR
    Flag,    // boolean
    Text,    // string
    Font,    // a font object
    Integer, // integer within [min, max], stored as the record's tag (Int16 or Int32)
    Picture, // a picture object or Nothing
};

// What a change of the property costs the view: a new mesh, or only a new frame.
enum class Effect { Geometry, Frame };

struct PropertyInfo {
    Property property;
    DispId id;
    std::string_view name;
    ValueKind kind;
    double min;
    double max;
    VarType storedAs; // the tag of the canonical value (and of the record's value)
    Effect effect;
};

const std::array<PropertyInfo, kPropertyCount>& propertyTable();
const PropertyInfo& propertyInfo(Property property);
std::optional<Property> propertyById(DispId id);

} // namespace morvex
