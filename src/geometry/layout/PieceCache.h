#pragma once

// This thread's recently shaped pieces, so that an edit reshapes only the pieces it touches.

#include "geometry/layout/LayoutContext.h"
#include "geometry/layout/ShapedPiece.h"

#include <QStringView>

namespace morvex {

// The piece `text` shaped in the build's faces and spacing, from this thread's cache or shaped
// now (shapePiece) and kept. Valid until this thread's next call.
const ShapedPiece& cachedPiece(QStringView text, const LayoutContext& ctx, Direction direction);

}  // namespace morvex
