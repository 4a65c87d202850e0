#pragma once

// Which placed glyph a ray meets first: the core of picking a character under the mouse.
// Pure geometry; the caller builds the ray from its camera.

#include "geometry/TextGeometry.h"

#include <QMatrix4x4>
#include <QVector3D>

#include <optional>

namespace morvex {

class PlacementTree;

// Points origin + t * direction for t in [0, tMax].
struct Ray {
    QVector3D origin;
    QVector3D direction;
    float tMax = 1.0f;
};

// Where a ray meets triangle (a, b, c), from either side, as its t; nothing when it misses or
// runs along the triangle's plane (Möller and Trumbore's test).
std::optional<float> intersectTriangle(const Ray& ray, QVector3D a, QVector3D b, QVector3D c);

// The axis-aligned bounds of a mesh: its own when they hold its vertices, computed otherwise.
// min > max for an empty mesh.
void meshBounds(const TextMesh& mesh, QVector3D& boundsMin, QVector3D& boundsMax);

struct PlacementHit {
    std::size_t placement = 0; // index in TextGeometry::placements
    float t = 0.0f;
    QVector3D local; // where it meets the placement's mesh, in em relative to the placement's offset
};

// The nearest placement the ray meets. The ray is given in the space that `toRaySpace` maps em
// units into (for a view, its model-view matrix and a ray in view space), so a transform that
// flattens the text (a zero scale) still picks what is drawn. With the geometry's placement
// tree it looks only under the boxes the ray meets (microseconds at millions of characters);
// without it (or with a tree of another geometry) it tries every placement.
std::optional<PlacementHit> nearestPlacementHit(const TextGeometry& geometry, const QMatrix4x4& toRaySpace,
                                                const Ray& ray, const PlacementTree* tree = nullptr);

// The character of a merged cluster whose glyph holds the point (x, y), in em relative to the
// placement's offset: the smallest glyph box that holds it (a mark inside its base letter's box
// wins), or else the nearest box. -1 for no boxes.
int clusterCharacterAt(const std::vector<ClusterCharacter>& characters, float x, float y);

// The index in the text of the character that a hit lands on.
int characterOfHit(const TextGeometry& geometry, const PlacementHit& hit);

} // namespace morvex
