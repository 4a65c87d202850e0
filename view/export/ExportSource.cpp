/*
 * Builds an export mesh from scratch on each call. It checks quality (1..10) and extrusion,
 * resolves the font afresh, outlines the text into placed regions and extrudes them, with no
 * per-thread cache.
 */
#include "ExportSource.h"

#include "FontResolver.h"
#include "GeometryError.h"
#include "MeshExtruder.h"
#include "TextOutliner.h"

#include <cmath>
#include <string>
#include <vector>

namespace morvex {

TextMesh exportTextMesh(const TextShape& shape)
{
    if (shape.quality < 1 || shape.quality > 10)
        throw GeometryError("exportTextMesh: quality must be in 1..10, got " + std::to_string(shape.quality));
    if (!std::isfinite(shape.extrusion) || shape.extrusion < 0.0)
        throw GeometryError("exportTextMesh: extrusion must be finite and not negative, got " +
                            std::to_string(shape.extrusion));
    TextOutliner outliner(resolveFont(shape.font).rawFont);
    std::vector<PlacedRegion> regions;
    outliner.outline(shape, regions);
    MeshExtruder extruder;
    // AsGiven keeps the outliner's placement (first baseline at y = 0, widest line from x = 0)
    // instead of centring the bounds as buildTextMesh does.
    return extruder.extrude(regions, shape.extrusion, MeshExtruder::Placement::AsGiven);
}

}  // namespace morvex
