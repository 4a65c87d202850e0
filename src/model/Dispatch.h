#pragma once

// The contract between a host window and a component: properties read and written by
// dispatch identifier with variant values, and methods invoked the same way. Every call is
// synchronous; a failing call raises a ComponentError in the caller.

#include "model/Variant.h"

#include <cstdint>
#include <span>
#include <string>

namespace morvex {

using DispId = std::int32_t;

namespace dispid {
inline constexpr DispId PositionZ = 7;
inline constexpr DispId AngleX = 13;
inline constexpr DispId AngleY = 14;
inline constexpr DispId AngleZ = 15;
inline constexpr DispId Text = 19;
inline constexpr DispId Transparent = 24;
// Answered by the host's wrapper around a control, not by the control itself.
inline constexpr DispId PlaceAtBack = static_cast<DispId>(0x80011001u);
} // namespace dispid

class Dispatch {
public:
    virtual ~Dispatch() = default;

    virtual Variant getProperty(DispId id) = 0;
    virtual void setProperty(DispId id, const Variant& value) = 0;
    // Methods; an object without methods answers every id with MemberNotFoundError.
    virtual Variant invoke(DispId id, std::span<const Variant> arguments);
};

// "42" for small ids, "0x80011001" for the host's and system ranges.
std::string formatDispId(DispId id);

// Raises MemberNotFoundError("member not found: dispatch id N").
[[noreturn]] void throwMemberNotFound(DispId id);

} // namespace morvex
