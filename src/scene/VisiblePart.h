#pragma once

// Which device pixels of a widget's frame a paint needs when only part of the widget shows (a
// scroll area's viewport), so that a huge widget costs what its visible part costs. Plain
// rectangles, no widget.

#include <QRect>
#include <QSize>

namespace morvex {

// `shown` is the part of the widget that shows on screen and `exposed` the part being painted,
// both in logical pixels of a widget of logicalSize; a paint that reaches beyond what shows
// (QWidget::grab, QWidget::render) widens the part to cover `exposed`. Returns that part within
// the widget, rounded out to device pixels at devicePixelRatio and clipped to the whole frame
// of framePixels device pixels: all of the frame when the part is all of the widget.
QRect visibleFramePart(const QRect& shown, const QRect& exposed, QSize logicalSize, QSize framePixels,
                       double devicePixelRatio);

} // namespace morvex
