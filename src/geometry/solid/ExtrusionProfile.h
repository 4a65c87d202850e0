#pragma once

namespace morvex {

// How a filled outline becomes a solid: its depth, the bevel on its front and back edges and
// where the walls' normals stop being blended. All lengths in em.
struct ExtrusionProfile {
    double depth = 0.3;               // front cap to back cap
    double bevelSize = 0.0;           // inward offset of the outline at the caps; 0 or less: no bevel
    double bevelDepth = 0.0;          // how far each bevel reaches along the depth, at most depth / 2; 0 or less: no bevel
    int bevelSegments = 1;            // 1: a chamfer; more: a rounded profile
    double smoothAngleDegrees = 35.0; // walls bend smoothly across turns below this angle

    bool bevelled() const { return bevelSize > 0.0 && bevelDepth > 0.0; }
    friend bool operator==(const ExtrusionProfile&, const ExtrusionProfile&) = default;
};

}  // namespace morvex
