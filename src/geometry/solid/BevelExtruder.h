#pragma once

#include "base/Limits.h"
#include "geometry/outline/ContourSet.h"
#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/outline/GluTessellator.h"
#include "geometry/solid/TextMesh.h"

#include <cstdint>
#include <vector>

namespace morvex {

// Turns a merged outline into a closed solid whose front and back edges are bevelled.
//
// The solid is built from rings: copies of the outline shrunk by Clipper (OutlineOffset.h), one
// per step of the bevel's profile, each from the original outline. The front cap fills the
// innermost ring at z = +depth/2; each pair of neighbouring rings is joined by triangulating the
// flat area between them and lifting every point to its ring's height; the walls run down the
// outline itself; the back mirrors the front. Seen from the front the surface is then a height
// field over the outline, so it cannot fold, even where a stroke is thinner than twice the bevel:
// rings vanish or split there and the bevel narrows instead of crossing itself or a counter.
class BevelExtruder {
public:
    // Inner corners of the rings follow their arcs to within this many em.
    static constexpr double kArcTolerance = 1.0 / 8192.0;
    // Once a halved bevel fits, this many bisections between it and the last one that did not
    // bring the bevel to within 1/16 of the largest that fits (where fitting grows with size).
    static constexpr int kRefineSteps = 3;

    // `boundary` as FilledRegion::boundary holds it: exterior contours counter-clockwise, holes
    // clockwise, on the grid. Front cap at z = +depth/2 facing +Z, back cap at -depth/2, for
    // every part of the outline; caps first (faceIndexCount), sharing no vertex with the sides.
    // Without a bevel (size or depth zero or less) the result is the plain prism. bevelDepth is
    // clamped to depth/2: the two bevels may meet in the middle, with no wall between them.
    //
    // A bevel never fails and never changes the depth. Where the asked one cannot be built -
    // its rings would cross or touch, or a part of the outline (a dot, a thin bar) is too thin
    // to keep any of its cap and would stop short of the front - it is scaled down, size and depth
    // alike, until it fits (bevelScale() says how far); if not even a bevel of a few grid steps
    // fits, the result is the plain prism. Throws GeometryError for non-finite values, a
    // negative depth or bevelSegments outside 1..kMaxBevelSegments.
    TextMesh extrude(const ContourSet& boundary, const ExtrusionProfile& profile);

    // The part of the asked bevel that the last extrude built: 1 as asked, between 0 and 1
    // scaled down to fit, 0 none (none asked, or none fits).
    double bevelScale() const { return m_scale; }

private:
    struct Ring {
        ContourSet contours;
        double z = 0.0;
        double tilt = 0.0;            // radians of the surface normal from +Z at this ring
        std::uint32_t firstPoint = 0; // into m_ringPoints
    };
    // The 2D outward normals at one ring point: one when the outline bends smoothly there, the
    // normals of the arriving and leaving edges at a crease.
    struct PointNormals {
        double inX = 0.0, inY = 0.0;    // arriving edge: normal
        double outX = 0.0, outY = 0.0;  // leaving edge: normal
        bool smooth = false;            // then `in` holds the blended normal
    };
    struct RingPoint {
        std::uint32_t ring = 0;
        std::uint32_t point = 0;
    };

    // Below `failed`, which does not fit: halves it until `fits`, then bisects kRefineSteps
    // times; the largest scale that fits (the last call to `fits` that returned true), or 0 when
    // none does down to a bevel of kMinRingGap.
    template <typename Fits>
    static double fittingScale(double failed, double size, const Fits& fits);
    // The solid with the bevel scaled by `scale`; false where that bevel does not fit.
    bool build(const ContourSet& outline, const ExtrusionProfile& profile, double halfDepth, double scale, TextMesh& mesh);
    bool buildRings(const ContourSet& outline, const ExtrusionProfile& profile, double halfDepth, double scale);
    void computeNormals(double smoothCos);
    bool stitch(std::size_t inner);
    bool addCaps(TextMesh& mesh);
    void addBevelSides(TextMesh& mesh);
    void addWalls(TextMesh& mesh);

    GluTessellator m_tessellator;
    std::vector<Ring> m_rings;               // innermost (the cap's) first, the outline last
    std::vector<PointNormals> m_normals;     // per ring point, rings one after another
    std::vector<RingPoint> m_bevelCorners;   // front bevel triangles, three corners each
    double m_smoothCos = 0.0;
    double m_wallTop = 0.0;
    double m_scale = 1.0;
    // Scratch.
    ContourSet m_stitchInput;
    std::vector<RingPoint> m_stitchSource;
    std::vector<Point2> m_extra;
    std::vector<std::uint32_t> m_triangles;
    std::vector<std::uint32_t> m_capTriangles;
};

// Convenience for one call: a fresh BevelExtruder.
TextMesh extrudeBevelled(const ContourSet& boundary, const ExtrusionProfile& profile);

}  // namespace morvex
