#pragma once

// From the view's properties to what the geometry builder makes of them: the shape of the
// text, its geometry (glyph meshes and placements), the one merged mesh, and the name of the
// face that draws it.

#include "geometry/TextGeometry.h"
#include "geometry/layout/TextShape.h"
#include "geometry/solid/TextMesh.h"
#include "model/TextViewProperties.h"

#include <QString>

#include <atomic>

namespace morvex {

TextShape viewTextShape(const TextViewProperties& properties);
// The same with the properties' text already as a QString (a long text is not converted again).
TextShape viewTextShape(const TextViewProperties& properties, QString text);

// Empty when no installed font can draw text.
QString drawnFaceName(const TextViewProperties& properties);

} // namespace morvex
