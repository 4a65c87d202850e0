#pragma once

#include "geometry/outline/FilledRegion.h"

namespace morvex {

// Whether region `a` moved by (dx, dy) overlaps region `b` or comes within `gap` em of it. Two
// glyphs whose bounds overlap often do not meet at all (slanted letters, ideographs side by
// side), and only those that meet need merging into one solid.
bool outlinesMeet(const FilledRegion& a, double dx, double dy, const FilledRegion& b, double gap);

}  // namespace morvex
