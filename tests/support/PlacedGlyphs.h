#pragma once

// A text's geometry as the view builds it, for the renderer's tests and benchmarks.

#include "geometry/TextGeometry.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextShape.h"
#include "model/TextViewProperties.h"
#include "support/ViewMeshes.h"
#include "viewcore/ViewText.h"

namespace morvex::test {

inline TextShape textShapeOf(const TextViewProperties& properties)
{
    return viewTextShape(properties);
}

inline TextGeometry placedGlyphs(const TextShape& shape)
{
    return buildTextGeometry(shape);
}

inline TextGeometry placedGlyphs(const TextViewProperties& properties)
{
    return buildViewGeometry(properties);
}

} // namespace morvex::test
