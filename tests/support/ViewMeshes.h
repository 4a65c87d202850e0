#pragma once

// The view's text as geometry or as one mesh, as the view would build it, for tests and
// benchmarks of the renderer. Compiles where morvex_view and morvex_test_meshes are linked.

#include "geometry/TextGeometryBuilder.h"
#include "support/TextMeshes.h"
#include "viewcore/ViewText.h"

namespace morvex {

inline TextGeometry buildViewGeometry(const TextViewProperties& properties)
{
    return buildTextGeometry(viewTextShape(properties));
}

inline TextMesh buildViewMesh(const TextViewProperties& properties)
{
    return buildTextMesh(viewTextShape(properties));
}

}  // namespace morvex
