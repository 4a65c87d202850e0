#pragma once

#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/solid/TextMesh.h"

namespace morvex {

// The one place where a filled outline - one glyph's, or a merged cluster's - becomes a closed
// solid for a profile: front cap facing +Z at z = depth / 2, back cap at -depth / 2, walls
// between, at the outline's own coordinates, whatever the bevel (BevelExtruder scales down a
// bevel that does not fit). Caps come first in the indices (faceIndexCount). Safe on any thread.
TextMesh buildGlyphSolid(const FilledRegion& region, const ExtrusionProfile& profile);

}  // namespace morvex
