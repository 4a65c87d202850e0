#pragma once

#include "scene/FrameSettings.h"
#include "geometry/PlacementTree.h"
#include "geometry/TextGeometry.h"

#include <QPointF>

namespace morvex {

// The index in the text of the first character of the placed glyph drawn at devicePixel, or -1
// where no letter is drawn. devicePixel is in device pixels of the whole frame, (0, 0) at its
// top-left corner, so pixel (i, j) is centred on (i + 0.5, j + 0.5). The ray runs from the near
// plane to the far plane through that point, with the frame's rotation and perspective, and the
// nearest glyph it meets wins: a letter hidden behind another is not picked.
// `tree`, the geometry's placement tree, makes it cost the same at any length.
int characterAt(const TextGeometry& geometry, const FrameSettings& settings, QPointF devicePixel,
                const PlacementTree* tree = nullptr);

} // namespace morvex
