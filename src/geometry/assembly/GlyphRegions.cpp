#include "geometry/assembly/GlyphRegions.h"

#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FaceIdentity.h"
#include "geometry/outline/ContourSet.h"
#include "geometry/outline/CurveFlattener.h"

#include <QPainterPath>

namespace morvex {
namespace {

// Drawn for a character no face has when the face's own box is empty: a hollow rectangle.
FilledRegion missingGlyphBox()
{
    ContourSet box;
    box.addRectangle(0.06, 0.0, 0.54, 0.7);
    box.addRectangle(0.12, 0.06, 0.48, 0.64);
    box.reverseContour(1);
    return fillRegion(box, threadTessellator());
}

}  // namespace

FilledRegion glyphRegion(const QRawFont& face, std::uint32_t glyph, int quality)
{
    // Qt's stand-in for a script no face has reports no pixel size, so its box would come out
    // upside down and a thousand em tall, swallowing the whole text into one cluster.
    if (isBoxDrawer(face))
        return missingGlyphBox();
    // TrueType outlines run clockwise around filled areas and CFF ones counter-clockwise; either
    // way the non-zero fill is the same, and the merged boundary comes back in one convention.
    ContourSet outline;
    const CurveFlattener flattener(flatteningTolerance(quality));
    flattener.flattenPath(face.pathForGlyph(glyph), 1.0 / face.pixelSize(), outline);
    FilledRegion region = fillRegion(outline, threadTessellator());
    if (glyph == 0 && region.empty())
        return missingGlyphBox();
    return region;
}

}  // namespace morvex
