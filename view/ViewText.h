#pragma once

// From the view's properties to what the geometry builder makes of them: the mesh of the
// text and the name of the face that draws it.

#include "TextMesh.h"
#include "TextViewProperties.h"

#include <QString>

namespace morvex {

TextMesh buildViewMesh(const TextViewProperties& properties);
QString drawnFaceName(const TextViewProperties& properties);

} // namespace morvex
