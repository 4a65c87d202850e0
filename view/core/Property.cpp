/*
 * Defines the property table as a compile-time array, along with the lookups over it. Two
 * static_asserts require the rows to be in enum order and the dispatch ids to be unique. Because
 * of that, propertyInfo can index by the enum value directly, and propertyById, a linear scan,
 * matches at most one row. Infinite limits leave a Number unbounded apart from the finiteness
 * check, and normalize never reads min and max on Flag, Text, Font or Picture rows.
 */
#include "Property.h"

#include <limits>

namespace morvex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using enum Property;
// Short names are given only to kinds that don't clash. With Property's enumerators in scope,
// Text, Font and Picture would name properties, so those rows spell out ValueKind.
constexpr ValueKind Number = ValueKind::Number;
constexpr ValueKind Color = ValueKind::Color;
constexpr ValueKind Flag = ValueKind::Flag;
constexpr ValueKind Integer = ValueKind::Integer;

// Only the Geometry rows (Extrusion, Text, Font, Alignment, Quality) need a new mesh when they
// change. storedAs is the tag normalize produces, so Alignment comes back as Int16 and Quality as
// Int32.
constexpr std::array<PropertyInfo, kPropertyCount> kTable = {{
    {Extrusion, 1, "Extrusion", Number, 0.01, 10.0, VarType::Double, Effect::Geometry},
    {LightX, 2, "LightX", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {LightY, 3, "LightY", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {LightZ, 4, "LightZ", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {PositionX, 5, "PositionX", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {PositionY, 6, "PositionY", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {PositionZ, dispid::PositionZ, "PositionZ", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {ScaleX, 8, "ScaleX", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {ScaleY, 9, "ScaleY", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {ScaleZ, 10, "ScaleZ", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {AngleX, dispid::AngleX, "AngleX", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {AngleY, dispid::AngleY, "AngleY", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {AngleZ, dispid::AngleZ, "AngleZ", Number, -kInf, kInf, VarType::Double, Effect::Frame},
    {BackColor, 11, "BackColor", Color, 0, 0xFFFFFF, VarType::UInt32, Effect::Frame},
    {ForeColor, 12, "ForeColor", Color, 0, 0xFFFFFF, VarType::UInt32, Effect::Frame},
    {Lighting, 16, "Lighting", Flag, 0, 0, VarType::Bool, Effect::Frame},
    {Text, dispid::Text, "Text", ValueKind::Text, 0, 0, VarType::String, Effect::Geometry},
    {Font, 17, "Font", ValueKind::Font, 0, 0, VarType::Object, Effect::Geometry},
    {Alignment, 18, "Alignment", Integer, 0, 2, VarType::Int16, Effect::Geometry},
    {Specular, 20, "Specular", Number, 0.0, 1.0, VarType::Double, Effect::Frame},
    {Transparent, dispid::Transparent, "Transparent", Flag, 0, 0, VarType::Bool, Effect::Frame},
    {Picture, 21, "Picture", ValueKind::Picture, 0, 0, VarType::Object, Effect::Frame},
    {Quality, 22, "Quality", Integer, 1, 10, VarType::Int32, Effect::Geometry},
}};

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
    for (std::size_t i = 0; i < kTable.size(); ++i)
        for (std::size_t j = i + 1; j < kTable.size(); ++j)
            if (kTable[i].id == kTable[j].id)
                return false;
    return true;
}
static_assert(idsAreUnique(), "each dispatch id names one property");

} // namespace

const std::array<PropertyInfo, kPropertyCount>& propertyTable()
{
    return kTable;
}

const PropertyInfo& propertyInfo(Property property)
{
    return kTable[static_cast<std::size_t>(property)];
}

// Returns nullopt for an id that no row has; getProperty and setProperty turn that into a
// member-not-found error.
std::optional<Property> propertyById(DispId id)
{
    for (const PropertyInfo& row : kTable)
        if (row.id == id)
            return row.property;
    return std::nullopt;
}

} // namespace morvex
