#pragma once

#include "geometry/solid/TextMesh.h"

namespace morvex {

// Whether the mesh is a closed, 2-manifold surface as a file stores it: with vertices at equal
// positions taken as one, every edge is used exactly once in each direction and no triangle
// has two corners at one position. Linear in the triangles.
bool isClosedSurface(const TextMesh& mesh);

}  // namespace morvex
