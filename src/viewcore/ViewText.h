#pragma once

// From the view's properties to what the text library and the geometry builder make of them:
// the text as the public library describes it, and the shape the builder takes, which is the
// description's (text/TextDescription.cpp decides it, for every caller), so that a view, a
// TextGeometry and a program using Morvex::Text build the same text the same way.

#include <morvex/Text.h>

#include "geometry/layout/TextShape.h"
#include "model/TextViewProperties.h"

#include <QString>

namespace morvex {

// The properties' text, font, extrusion, bevels, quality, alignment and spacing.
TextDescription viewDescription(const TextViewProperties& properties);
// The same with the properties' text already as a QString (a long text is not converted again).
TextDescription viewDescription(const TextViewProperties& properties, QString text);

TextShape viewTextShape(const TextViewProperties& properties);
TextShape viewTextShape(const TextViewProperties& properties, QString text);

// Empty when no installed font can draw text.
QString drawnFaceName(const TextViewProperties& properties);

} // namespace morvex
