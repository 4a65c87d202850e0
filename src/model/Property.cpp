/*
 * Holds the single property table and proves its shape at compile time. The checks require that
 * rows follow the enum, that dispatch ids are unique, and that the first 23 rows carry record
 * slots 0 to 22 while later rows carry none. They also require that ids outside the record sit
 * above 0x100 and that the x, y, z rows of a vector are consecutive. propertyInfo and
 * propertyAtRecordSlot index the table directly and rely on those orders; propertyById scans it.
 */
#include "model/Property.h"

#include "base/Limits.h"

#include <limits>

namespace morvex {
namespace {

// Marks an unbounded side of a range; rangeText in TextViewProperties prints such a range as "at
// most" or "at least".
constexpr double kInf = std::numeric_limits<double>::infinity();

using enum Property;
// Short local names keep each row readable; the using enum above does the same for the property
// names.
constexpr ValueKind Number = ValueKind::Number;
constexpr ValueKind Color = ValueKind::Color;
constexpr ValueKind Flag = ValueKind::Flag;
constexpr ValueKind Integer = ValueKind::Integer;
constexpr Effect Geometry = Effect::Geometry;
constexpr Effect Frame = Effect::Frame;
// A row with None has no place in the saved record and always starts at its default.
constexpr int None = kNoRecordSlot;

// A numeric default with empty text and weight 0. Colours and integers also pass through this
// double: 0x00C0C0C0 is exact in a double, and defaultValue casts it back to its integer tag.
constexpr DefaultValue number(double v) { return {v, {}, 0}; }

// Record slots are spelled out (not derived from the row's place) so that the checks below
// catch a row inserted among the record's rows.
constexpr std::array<PropertyInfo, kPropertyCount> kTable = {{
    // property, dispatch id, name, Qt name, component, kind, min, max, stored as, default, slot, effect
    {Extrusion, 1, "Extrusion", "extrusion", 0, Number, kMinExtrusionEm, kMaxExtrusionEm, VarType::Double, number(0.3), 0, Geometry},
    {LightX, 2, "LightX", "lightPosition", 0, Number, -kInf, kInf, VarType::Double, number(0.0), 1, Frame},
    {LightY, 3, "LightY", "lightPosition", 1, Number, -kInf, kInf, VarType::Double, number(15.0), 2, Frame},
    {LightZ, 4, "LightZ", "lightPosition", 2, Number, -kInf, kInf, VarType::Double, number(25.0), 3, Frame},
    {PositionX, 5, "PositionX", "position", 0, Number, -kInf, kInf, VarType::Double, number(0.0), 4, Frame},
    {PositionY, 6, "PositionY", "position", 1, Number, -kInf, kInf, VarType::Double, number(0.0), 5, Frame},
    {PositionZ, dispid::PositionZ, "PositionZ", "position", 2, Number, -kInf, kInf, VarType::Double, number(-5.0), 6,
     Frame},
    {ScaleX, 8, "ScaleX", "scale", 0, Number, -kInf, kInf, VarType::Double, number(1.0), 7, Frame},
    {ScaleY, 9, "ScaleY", "scale", 1, Number, -kInf, kInf, VarType::Double, number(1.0), 8, Frame},
    {ScaleZ, 10, "ScaleZ", "scale", 2, Number, -kInf, kInf, VarType::Double, number(1.0), 9, Frame},
    {AngleX, dispid::AngleX, "AngleX", "rotation", 0, Number, -kInf, kInf, VarType::Double, number(0.0), 10, Frame},
    {AngleY, dispid::AngleY, "AngleY", "rotation", 1, Number, -kInf, kInf, VarType::Double, number(0.0), 11, Frame},
    {AngleZ, dispid::AngleZ, "AngleZ", "rotation", 2, Number, -kInf, kInf, VarType::Double, number(0.0), 12, Frame},
    {BackColor, 11, "BackColor", "backgroundColor", 0, Color, 0, 0xFFFFFF, VarType::UInt32, number(0x00C0C0C0), 13,
     Frame},
    {ForeColor, 12, "ForeColor", "foregroundColor", 0, Color, 0, 0xFFFFFF, VarType::UInt32, number(0x00FF0000), 14,
     Frame},
    {Lighting, 16, "Lighting", "lighting", 0, Flag, 0, 0, VarType::Bool, number(1), 15, Frame},
    {Text, dispid::Text, "Text", "text", 0, ValueKind::Text, 0, 0, VarType::String, {0, u"Morvex", 0}, 16, Geometry},
    {Font, 17, "Font", "font", 0, ValueKind::Font, 0, 0, VarType::Object, {8.25, u"Arial Black", 700}, 17, Geometry},
    {Alignment, 18, "Alignment", "alignment", 0, Integer, 0, 2, VarType::Int16, number(1), 18, Geometry},
    {Specular, 20, "Specular", "specular", 0, Number, 0.0, 1.0, VarType::Double, number(0.5), 19, Frame},
    {Transparent, dispid::Transparent, "Transparent", "transparent", 0, Flag, 0, 0, VarType::Bool, number(0), 20,
     Frame},
    {Picture, 21, "Picture", "backgroundImage", 0, ValueKind::Picture, 0, 0, VarType::Object, {}, 21, Frame},
    {Quality, 22, "Quality", "quality", 0, Integer, 1, 10, VarType::Int32, number(5), 22, Geometry},

    {BevelSize, 0x101, "BevelSize", "bevelSize", 0, Number, -kInf, kMaxBevelEm, VarType::Double, number(0.0), None, Geometry},
    {BevelDepth, 0x102, "BevelDepth", "bevelDepth", 0, Number, -kInf, kMaxBevelEm, VarType::Double, number(0.0), None,
     Geometry},
    {BevelSegments, 0x103, "BevelSegments", "bevelSegments", 0, Integer, 1, kMaxBevelSegments, VarType::Int32, number(1), None,
     Geometry},
    {SmoothAngle, 0x104, "SmoothAngle", "smoothAngle", 0, Number, 0.0, 180.0, VarType::Double, number(35.0), None,
     Geometry},
    {SideColor, 0x105, "SideColor", "sideColor", 0, ValueKind::OptionalColor, -1, 0xFFFFFF, VarType::Int32,
     number(-1), None, Frame},
    {LineSpacing, 0x106, "LineSpacing", "lineSpacing", 0, Number, 0.1, 10.0, VarType::Double, number(1.0), None,
     Geometry},
    {LetterSpacing, 0x107, "LetterSpacing", "letterSpacing", 0, Number, -1.0, 10.0, VarType::Double, number(0.0),
     None, Geometry},
    {WrapWidth, 0x108, "WrapWidth", "wrapWidth", 0, Number, 0.0, 100000.0, VarType::Double, number(0.0), None,
     Geometry},
    {Fit, 0x109, "Fit", "fit", 0, Flag, 0, 0, VarType::Bool, number(0), None, Frame},
    {Antialiasing, 0x10A, "Antialiasing", "antialiasing", 0, ValueKind::Samples, 0, 8, VarType::Int32,
     number(kDefaultAntialiasing), None, Frame},
    {Monochrome, 0x10B, "Monochrome", "monochrome", 0, Flag, 0, 0, VarType::Bool, number(0), None, Geometry},
    {Palette, 0x10C, "Palette", "colorPalette", 0, Integer, 0, kMaxPaletteIndex, VarType::Int32, number(0), None, Geometry},
}};

// Lets propertyInfo index the table by enum value: row i must describe Property i.
constexpr bool tableIsInOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].property) != i)
            return false;
    return true;
}
static_assert(tableIsInOrder(), "one row per Property, in enum order");

constexpr bool idsAreUnique()
{
    // Quadratic, but it runs only at compile time. A duplicate id would leave propertyById finding
    // only the earlier row.
    for (std::size_t i = 0; i < kTable.size(); ++i)
        for (std::size_t j = i + 1; j < kTable.size(); ++j)
            if (kTable[i].id == kTable[j].id)
                return false;
    return true;
}
static_assert(idsAreUnique(), "each dispatch id names one property");

// The record's values are the first rows, slot i in row i; no later row has a slot, so a new
// property can never shift the record's bytes.
constexpr bool recordSlotsAreInOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // Rows 0 to 22 expect slots 0 to 22; from row 23 (BevelSize) on, each row expects
        // kNoRecordSlot.
        const int expected = i < kRecordSlotCount ? static_cast<int>(i) : kNoRecordSlot;
        if (kTable[i].recordSlot != expected)
            return false;
    }
    return true;
}
// The 23 in this message is kRecordSlotCount; it must change together with the header's constant.
static_assert(recordSlotsAreInOrder(), "the record's 23 values are the first 23 rows, in order");

// Ids the contract's callers use stay where they are; new properties live above 0x100.
constexpr bool newIdsAreAboveTheContractRange()
{
    // Only rows outside the record are held to this rule; record rows such as BackColor at 11 keep
    // their low ids.
    for (const PropertyInfo& row : kTable)
        if (!row.inRecord() && row.id <= 0x100)
            return false;
    return true;
}
static_assert(newIdsAreAboveTheContractRange(), "properties outside the record take dispatch ids above 0x100");

constexpr bool vectorRowsAreAdjacent()
{
    // A row with component 1 or 2 must directly follow the previous component of the same Qt name,
    // for example LightZ (2) after LightY (1). Component-0 rows are not checked, so a scalar row
    // passes anywhere.
    for (std::size_t i = 1; i < kTable.size(); ++i)
        if (kTable[i].qtComponent != 0 &&
            (kTable[i - 1].qtName != kTable[i].qtName || kTable[i - 1].qtComponent + 1 != kTable[i].qtComponent))
            return false;
    return true;
}
static_assert(vectorRowsAreAdjacent(), "the x, y and z rows of a vector property follow each other");

} // namespace

const std::array<PropertyInfo, kPropertyCount>& propertyTable()
{
    return kTable;
}

// Precondition: property is a real entry, not Count; the index is not range-checked.
const PropertyInfo& propertyInfo(Property property)
{
    return kTable[static_cast<std::size_t>(property)];
}

// Linear scan of the table; an id that no row carries gives nullopt, which getProperty and
// setProperty turn into MemberNotFoundError.
std::optional<Property> propertyById(DispId id)
{
    for (const PropertyInfo& row : kTable)
        if (row.id == id)
            return row.property;
    return std::nullopt;
}

Property propertyAtRecordSlot(std::size_t slot)
{
    // at() throws only past the whole table; slots 23 and beyond return unrecorded properties such
    // as BevelSize, so callers keep slot below kRecordSlotCount.
    return kTable.at(slot).property; // rows and slots coincide (checked above)
}

} // namespace morvex
