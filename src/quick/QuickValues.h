#pragma once

// Between the Qt types of the QML properties and the variants the property set stores.
// Conversions from Qt throw ComponentError for what no variant can hold (an invalid colour, a
// pixel-sized font); the range checks are the property set's (model/Property.cpp).

#include "model/FontObject.h"
#include "model/Variant.h"

#include <QColor>
#include <QFont>

#include <cstdint>

namespace morvex::quick {

QColor qtColor(std::uint32_t bgr);
Variant colorValue(const QColor& color);
// An invalid colour is none (-1).
Variant optionalColorValue(const QColor& color);

QFont qtFont(const FontObject& font);
// The font object for font; fields the QFont shows as current shows them are current's, so
// that writing back what the getter gave changes nothing.
Variant fontValue(const QFont& font, const FontObject& current);

// Qt::AlignLeft 0, Qt::AlignHCenter 1, Qt::AlignRight 2; vertical flags are ignored.
Qt::Alignment qtAlignment(std::int32_t alignment);
Variant alignmentValue(Qt::Alignment alignment);

// A vector component as a double: the stored value when it is the same float.
Variant componentValue(float component, double current);

} // namespace morvex::quick
