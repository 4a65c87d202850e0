#pragma once

// Closed solids made of flat slabs: horizontal faces filled from merged outlines and vertical
// walls along their contours. A face and the walls that meet it are built from the same outline
// points, so wherever a face's edge is also a wall's edge the two share it exactly and the solid
// stays closed and 2-manifold. Plates, pockets, stencils and layered letters are built this way.

#include "geometry/outline/ContourSet.h"
#include "geometry/outline/GluTessellator.h"
#include "geometry/solid/TextMesh.h"

namespace morvex {

class SlabBuilder {
public:
    // A horizontal face filling `region` (exterior contours counter-clockwise, holes clockwise,
    // strict) at height z, facing +Z when `up`, else -Z. Counts as cap (face material).
    void addFace(const ContourSet& region, float z, bool up);
    // Walls along every contour of `region` from z0 to z1 (z0 < z1), facing away from the filled
    // side (the left of each contour). A reversed contour makes the walls of a pocket.
    void addWalls(const ContourSet& region, float z0, float z1);
    // A prism: the region's faces at z0 (down) and z1 (up) and its walls between.
    void addPrism(const ContourSet& region, float z0, float z1);

    // The mesh built so far, faces first (faceIndexCount), with its bounds; the builder is empty
    // afterwards.
    TextMesh take();

private:
    GluTessellator m_tessellator;
    std::vector<Point2> m_extra;
    std::vector<std::uint32_t> m_triangles;
    TextMesh m_faces;
    TextMesh m_walls;
};

// `contours` with every contour running the other way.
ContourSet reversedContours(const ContourSet& contours);

}  // namespace morvex
