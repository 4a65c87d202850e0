#pragma once

#include <optional>

namespace morvex::test {

// A letter that no installed face has, of a script Unicode assigns (so Qt shapes it as a letter
// and falls back to a stand-in face): one letter each of a list of scripts, the first that
// neither a family claiming its writing system nor any installed face's character map holds.
// Nothing when the machine has a face for every one.
std::optional<char32_t> letterNoFaceHas();

}  // namespace morvex::test
