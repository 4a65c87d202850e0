#pragma once

// Between the Qt types of the view's public properties and the variants its property set
// stores. Conversions from Qt throw ComponentError for what no variant can hold (an invalid
// colour, a pixel-sized font); the range checks are the property set's.

#include "model/FontObject.h"
#include "model/PictureObject.h"
#include "model/Variant.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <cstdint>
#include <optional>

namespace morvex {

QColor qtColor(std::uint32_t bgr);
Variant colorValue(const QColor& color);
// An invalid colour is none (-1).
Variant optionalColorValue(const QColor& color);

QFont qtFont(const FontObject& font);
// The font object for font. Fields the QFont shows the same as current shows them are taken
// from current, so that writing back what font() gave changes nothing (the character set,
// which QFont does not carry, is always current's).
Variant fontValue(const QFont& font, const FontObject& current);

// Qt::AlignLeft 0, Qt::AlignHCenter 1, Qt::AlignRight 2; vertical flags are ignored.
Qt::Alignment qtAlignment(std::int32_t alignment);
Variant alignmentValue(Qt::Alignment alignment);

QImage qtImage(const PictureObject* picture); // null for none
Variant pictureValue(const QImage& image);    // Nothing for a null image

// A vector component as a double: the stored value when it is the same float, so that
// writing back what a QVector3D getter gave changes nothing.
Variant componentValue(float component, double current);

} // namespace morvex
