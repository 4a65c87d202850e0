#pragma once

#include "MeshSoundness.h"
#include "geometry/solid/TextMesh.h"

#include <QPointF>

#include <gtest/gtest.h>

// The checks of MeshSoundness.h as test assertions, and what tests measure on caps.

namespace morvex::test {

// After welding equal positions, every edge is used once in each direction (closed and
// consistently wound) - or, with EvenPerDirection, as often in one direction as in the other -
// and no triangle collapses to a repeated vertex.
::testing::AssertionResult isClosedManifold(const TextMesh& mesh, EdgeSharing sharing = EdgeSharing::ExactlyTwo);

// No triangle has three distinct but collinear corners (zero area with a non-zero edge).
::testing::AssertionResult noDegenerateTriangles(const TextMesh& mesh);

// No two triangles cross or overlap anywhere but along the edges and corners they share after
// welding equal positions. Touching without crossing passes; a bevel folding through itself, a
// cap overlapping a bevel or two walls passing through each other fail.
::testing::AssertionResult noSelfIntersections(const TextMesh& mesh);

// Every triangle's winding normal points the same way as its three vertex normals (so back-face
// culling keeps the outside), and all vertex normals have unit length.
::testing::AssertionResult normalsAgreeWithWinding(const TextMesh& mesh);

// boundsMin/boundsMax are exactly the extremes of the vertex positions.
::testing::AssertionResult boundsMatchVertices(const TextMesh& mesh);

// Sum of the front-cap triangle areas (triangles whose vertices all face +Z).
double frontCapArea(const TextMesh& mesh);

// How many front-cap triangles contain the point (x, y).
int frontCapCoverage(const TextMesh& mesh, QPointF point);

// Largest front-cap coverage found on a grid of sample points across the bounds.
int maxFrontCapCoverage(const TextMesh& mesh, int columns, int rows);

}  // namespace morvex::test
