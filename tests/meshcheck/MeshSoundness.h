#pragma once

// What every mesh the project makes must be, checked without a test framework, so that tests,
// the text fuzzer and the font sweep in bench/ judge meshes alike. Each check returns what is
// wrong, or an empty string.

#include "geometry/solid/TextMesh.h"

#include <string>

namespace morvex::test {

enum class EdgeSharing {
    ExactlyTwo,         // every edge joins exactly two triangles
    EvenPerDirection,   // solids touching in a point or line: an edge may join 2k triangles
};

// After welding equal positions, every edge is used once in each direction (closed and
// consistently wound) - or, with EvenPerDirection, as often in one direction as in the other -
// and no triangle collapses to a repeated vertex.
std::string closedManifoldProblem(const TextMesh& mesh, EdgeSharing sharing = EdgeSharing::ExactlyTwo);

// No triangle has three distinct but collinear corners (zero area with a non-zero edge).
std::string degenerateTriangleProblem(const TextMesh& mesh);

// No two triangles cross or overlap anywhere but along the edges and corners they share after
// welding equal positions. Touching without crossing passes; a bevel folding through itself, a
// cap overlapping a bevel or two walls passing through each other fail.
std::string selfIntersectionProblem(const TextMesh& mesh);

// Every triangle's winding normal points the same way as its three vertex normals (so back-face
// culling keeps the outside), and all vertex normals have unit length.
std::string windingProblem(const TextMesh& mesh);

double signedVolume(const TextMesh& mesh);

// A closed, 2-manifold solid wound outward: the three checks above but the crossing one (which
// costs the most), and a positive volume.
std::string solidProblem(const TextMesh& mesh, EdgeSharing sharing = EdgeSharing::ExactlyTwo);

}  // namespace morvex::test
