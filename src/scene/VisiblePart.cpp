/*
 * Finds the device-pixel rectangle of a widget's frame that one paint must render, from the
 * logical rectangles shown and exposed.
 */
#include "scene/VisiblePart.h"

#include <cmath>

namespace morvex {

QRect visibleFramePart(const QRect& shown, const QRect& exposed, QSize logicalSize, QSize framePixels,
                       double devicePixelRatio)
{
    const QRect widget(QPoint(0, 0), logicalSize);
    QRect logical = shown;
    if (!logical.contains(exposed))
        logical |= exposed; // painted beyond what shows on screen: grab() and render()
    logical &= widget;
    const QRect whole(QPoint(0, 0), framePixels);
    // Covering the whole widget returns the frame as it stands, with no rounding.
    if (logical == widget)
        return whole;
    const double dpr = devicePixelRatio;
    const int left = static_cast<int>(std::floor(logical.left() * dpr));
    const int top = static_cast<int>(std::floor(logical.top() * dpr));
    // QRect's right() is inclusive, hence +1: x 10..19 at ratio 1.5 gives floor(15) = 15 and
    // ceil(30) = 30, device columns 15..29.
    const int right = static_cast<int>(std::ceil((logical.right() + 1) * dpr));
    const int bottom = static_cast<int>(std::ceil((logical.bottom() + 1) * dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & whole;
}

} // namespace morvex
