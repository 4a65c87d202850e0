#pragma once

#include "geometry/outline/ContourSet.h"

namespace morvex {

enum class PlateShape {
    None,
    Rectangle,  // square corners
    Rounded,    // corners rounded by a radius
    Capsule,    // round ends: the radius is half the plate's height
    Circle,     // a disc around the box's middle, through its corners grown by the margin
};

// The outline of a plate around a box (em): the box grown by `margin` on every side, with its
// corners cut to `shape` (`cornerRadius` for Rounded, at most half the shorter side). One
// counter-clockwise contour on the grid; arcs are within `arcTolerance` of the circle.
// Throws GeometryError for a non-finite or negative size, or an empty box.
ContourSet plateOutline(PlateShape shape, double left, double bottom, double right, double top, double margin,
                        double cornerRadius, double arcTolerance);

}  // namespace morvex
