#pragma once

// The property set of the 3D text view, as one table: per property its dispatch id, its
// contract name, its Qt property name, the kind and range of its values, its default, its
// slot in the saved-state record (if any) and what a change costs the view. Adding a
// property is one enum entry and one row; the compile-time checks in Property.cpp fail
// when either is missing or the record's slots fall out of order.

#include "model/Dispatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvex {

enum class Property : std::size_t {
    // The record's 23 values, in the record's order.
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
    // Not in the record: they start at their defaults whatever the record holds.
    BevelSize,      // em; zero or less: no bevel
    BevelDepth,     // em; zero or less: no bevel
    BevelSegments,  // steps of a bevel, 1 to 16
    SmoothAngle,    // degrees: edges with a smaller crease are shaded smooth
    SideColor,      // 0x00BBGGRR, or -1: the sides take the foreground colour
    LineSpacing,    // factor of the font's line height
    LetterSpacing,  // em added after each character
    WrapWidth,      // em; 0: lines break only where the text breaks them
    Fit,            // the text is scaled to fit the view, whatever its length
    Antialiasing,   // samples per pixel: 0 (none), 2, 4 or 8
    Monochrome,     // colour glyphs drawn as their plain outlines in the text's colours
    Palette,        // which of a colour font's palettes colours its glyphs (colorPalette: QWidget has a palette)
    Count
};

inline constexpr std::size_t kPropertyCount = static_cast<std::size_t>(Property::Count);
// Properties with a slot in the saved-state record; the record holds exactly these, in order.
inline constexpr std::size_t kRecordSlotCount = 23;

enum class ValueKind {
    Number,        // any finite double within [min, max]
    Color,         // integer 0x00BBGGRR
    OptionalColor, // integer 0x00BBGGRR, or -1 for none
    Flag,          // boolean
    Text,          // string
    Font,          // a font object
    Integer,       // integer within [min, max], stored as the row's tag (Int16 or Int32)
    Picture,       // a picture object or Nothing
    Samples,       // samples per pixel, one of kAntialiasingChoices
};

// What a change of the property costs the view: a new mesh, or only a new frame.
enum class Effect { Geometry, Frame };

// A default value in constant form. Numbers, colours, integers and flags (non-zero is true)
// use number; a text uses text; a font uses text for its family, number for its size in
// points and fontWeight. Objects other than fonts default to Nothing.
struct DefaultValue {
    double number = 0.0;
    std::u16string_view text;
    std::uint16_t fontWeight = 0;
};

inline constexpr int kNoRecordSlot = -1;

struct PropertyInfo {
    Property property;
    DispId id;
    std::string_view name;   // the contract's name, used in error messages
    std::string_view qtName; // the Qt property that shows it; rows of a vector share one
    int qtComponent;         // 0, 1, 2 for x, y, z of a vector property; 0 otherwise
    ValueKind kind;
    double min;
    double max;
    VarType storedAs; // the tag of the canonical value (and of the record's value)
    DefaultValue defaultValue;
    int recordSlot;   // index among the record's values, or kNoRecordSlot
    Effect effect;

    constexpr bool inRecord() const noexcept { return recordSlot != kNoRecordSlot; }
};

const std::array<PropertyInfo, kPropertyCount>& propertyTable();
const PropertyInfo& propertyInfo(Property property);
std::optional<Property> propertyById(DispId id);
// The property restored from the record's value at slot (0 to kRecordSlotCount - 1).
Property propertyAtRecordSlot(std::size_t slot);

} // namespace morvex
