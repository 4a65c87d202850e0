#pragma once

#include "geometry/outline/ContourSet.h"
#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/outline/GluTessellator.h"
#include "geometry/solid/TextMesh.h"

#include <cstdint>
#include <vector>

namespace morvex {

// Turns filled 2D regions into one closed prism mesh: front cap at z = +depth/2 facing +Z, back
// cap at -depth/2 facing -Z, walls between them. Caps and walls are built from the same merged
// boundary, so the mesh is closed and the walls face outward whichever way the source contours
// ran. Regions whose bounds overlap are merged again by the tessellator; the others are used as
// they are, which makes repeated glyphs cheap.
class MeshExtruder {
public:
    enum class Placement { AsGiven, Centred };

    // Walls bend smoothly across vertices where they turn by less than the profile's smooth
    // angle; sharper turns become hard edges with split vertices. This is the angle used when
    // only a depth is given.
    static constexpr double kCreaseAngleDegrees = 35.0;

    // Uses the profile's depth and smooth angle; its bevel is not drawn here.
    TextMesh extrude(const std::vector<PlacedRegion>& regions, const ExtrusionProfile& profile, Placement placement);
    TextMesh extrude(const std::vector<PlacedRegion>& regions, double depth, Placement placement);

    // Merges and fills arbitrary outlines (non-zero rule), then extrudes them.
    TextMesh extrude(const ContourSet& outlines, double depth, Placement placement);

private:
    void groupOverlapping(const std::vector<PlacedRegion>& regions);
    std::uint32_t findGroup(std::uint32_t i);
    bool addPlacedRegion(const FilledRegion& region, Point2 offset);
    void addMergedGroup(const std::vector<PlacedRegion>& regions, std::uint32_t first);
    void appendFill(const ContourSet& boundary, const std::vector<Point2>& extraPoints,
                    const std::vector<std::uint32_t>& triangles);
    void addCaps(TextMesh& mesh, float halfDepth) const;
    // Writes wall vertices from firstVertex and indices from firstIndex; returns the vertex end.
    std::size_t addWalls(TextMesh& mesh, float halfDepth, std::size_t firstVertex, std::size_t firstIndex) const;

    GluTessellator m_tessellator;
    double m_creaseAngleDegrees = kCreaseAngleDegrees;
    // Per build: each region's offset on the grid, centring included.
    std::vector<Point2> m_offsets;
    // Per build: overlap groups (union-find over region indices, then members chained by group).
    std::vector<std::uint32_t> m_groupOf;
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_active;
    std::vector<std::uint32_t> m_groupHead;
    std::vector<std::uint32_t> m_nextInGroup;
    // Per build: what the mesh is made from, placed and on the grid.
    ContourSet m_boundary;
    std::vector<Point2> m_capPoints;
    std::vector<std::uint32_t> m_capTriangles;
    // Scratch for merging one group.
    ContourSet m_groupOutlines;
    ContourSet m_groupBoundary;
    std::vector<Point2> m_groupExtra;
    std::vector<std::uint32_t> m_groupTriangles;
    FilledRegion m_singleRegion;
};

}  // namespace morvex
