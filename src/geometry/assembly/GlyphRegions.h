#pragma once

// A glyph's outline, flattened and filled, ready to extrude.

#include "geometry/outline/FilledRegion.h"

#include <QRawFont>

#include <cstdint>

namespace morvex {

// The glyph's outline at `quality`, in em, filled with this thread's tessellator. A glyph no
// face has (glyph 0 with no outline, or any glyph of Qt's stand-in face) is a hollow box.
FilledRegion glyphRegion(const QRawFont& face, std::uint32_t glyph, int quality);

}  // namespace morvex
