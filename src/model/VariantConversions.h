#pragma once

// Coercions between variant values, as a component host performs them when a caller asks
// for a property's value as a number, a flag or a text. Every failure raises
// TypeMismatchError or OverflowError naming the value.

#include "model/Variant.h"

#include <cstdint>
#include <string>

namespace morvex {

// Integers and doubles by value, booleans -1/0, empty 0, strings that parse as a number in
// the C locale (surrounding blanks allowed). Objects and other strings: type mismatch.
double toDouble(const Variant& value);

// Numbers: non-zero is true; empty false; strings "True"/"False" (any case) or a number.
bool toBool(const Variant& value);

// Numbers in decimal (doubles with up to 15 significant digits), booleans "True"/"False",
// empty "". Objects: type mismatch.
std::u16string toString(const Variant& value);

// toDouble, then rounded half to even into the 32-bit range; outside it: overflow.
std::int32_t toInt32(const Variant& value);

} // namespace morvex
