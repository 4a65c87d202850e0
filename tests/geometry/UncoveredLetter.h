#pragma once

#include <optional>

namespace morvex::test {

// A letter that no installed face has, of a script Unicode assigns (so Qt shapes it as a letter
// and falls back to a stand-in face): the first letter of each script is tried, left-to-right
// scripts first, against every installed family's character map. Nothing when the machine has
// a face for every script.
std::optional<char32_t> letterNoFaceHas();

}  // namespace morvex::test
