/*
 * Gives every Dispatch a default invoke that refuses all ids, and formats ids for error messages.
 */
#include "model/Dispatch.h"

#include "model/Errors.h"

#include <cstdio>

namespace morvex {

Variant Dispatch::invoke(DispId id, std::span<const Variant>)
{
    throwMemberNotFound(id);
}

std::string formatDispId(DispId id)
{
    // Negative ids print as their unsigned bit pattern, so -1 gives 0xFFFFFFFF.
    if (id >= 0 && id < 0x10000)
        return std::to_string(id);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(id));
    return buf;
}

void throwMemberNotFound(DispId id)
{
    throw MemberNotFoundError("member not found: dispatch id " + formatDispId(id));
}

} // namespace morvex
