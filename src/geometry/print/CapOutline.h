#pragma once

#include "geometry/outline/ContourSet.h"
#include "geometry/solid/TextMesh.h"

namespace morvex {

// The outline of a text mesh seen from the front: the boundary of its front caps (the cap
// triangles in the mesh's highest plane, facing +Z), merged by the non-zero rule, in em and on
// the grid, exterior contours counter-clockwise and holes clockwise. For an unbevelled mesh this
// is the letters' outline exactly; a bevel insets it. Empty for an empty mesh.
ContourSet frontCapOutline(const TextMesh& mesh);

}  // namespace morvex
