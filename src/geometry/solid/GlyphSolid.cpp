#include "geometry/solid/GlyphSolid.h"

#include "geometry/solid/BevelExtruder.h"
#include "geometry/solid/MeshExtruder.h"

#include <vector>

namespace morvex {

TextMesh buildGlyphSolid(const FilledRegion& region, const ExtrusionProfile& profile)
{
    if (region.empty())
        return {};
    if (profile.bevelled()) {
        thread_local BevelExtruder bevelled;
        return bevelled.extrude(region.boundary, profile);
    }
    // The extruder keeps its tessellator and scratch buffers between calls; one per thread.
    thread_local MeshExtruder extruder;
    return extruder.extrude(std::vector<PlacedRegion>{{&region, 0.0, 0.0}}, profile, MeshExtruder::Placement::AsGiven);
}

}  // namespace morvex
