/*
 * Fonts compare equal only to other fonts whose every field matches.
 */
#include "model/FontObject.h"

namespace morvex {

bool FontObject::equals(const ObjectValue& other) const
{
    const auto* font = dynamic_cast<const FontObject*>(&other);
    return font && *font == *this;
}

} // namespace morvex
