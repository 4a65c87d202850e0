#pragma once

// A paragraph wrapped into lines by Qt's text layout: at word boundaries, and anywhere inside a
// word longer than the width.

#include "geometry/layout/LayoutContext.h"

#include <QStringView>

#include <utility>
#include <vector>

namespace morvex {

// Start and length of each wrapped line of a paragraph, relative to the paragraph. wrapWidth
// is in em. Checks the build's cancel flag between parts of a long paragraph.
std::vector<std::pair<int, int>> wrapParagraph(QStringView paragraph, Direction direction, double wrapWidth,
                                               const LayoutContext& ctx);

}  // namespace morvex
