#pragma once

// What the geometry builder keeps per thread: the fonts it resolved and its tessellator.
// clearThreadTextCaches (TextGeometryBuilder.h) drops the fonts, with the laid-out lines, the
// glyph contacts (GlyphContacts.h) and the face handles; the tessellator holds no font and stays.

#include "geometry/layout/FontRequest.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/outline/GluTessellator.h"

namespace morvex {

// The face this thread resolved for `request` (resolveFont); the last few requests are kept.
const ResolvedFont& resolvedFont(const FontRequest& request);

// This thread's tessellator.
GluTessellator& threadTessellator();

// Has this thread's caches cleared before the font database goes (see the definition); once
// per thread, and not at all without an application.
void registerThreadCleanup();

}  // namespace morvex
