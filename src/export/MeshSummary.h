#pragma once

#include "geometry/solid/TextMesh.h"

#include <QVector3D>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

// What a printer or a 3D tool will see in a mesh once equal positions are welded.
struct MeshSummary {
    std::size_t triangles = 0;
    QVector3D size;                      // extent of the bounds along x, y and z
    std::size_t openEdges = 0;           // edges used by one triangle only
    std::size_t overusedEdges = 0;       // edges used by more than two triangles
    std::size_t misorientedEdges = 0;    // edges whose two triangles run the same way along them
    std::size_t degenerateTriangles = 0; // triangles with two corners at one welded position
    std::size_t zeroAreaTriangles = 0;   // triangles with three distinct corners on one line
    double volume = 0.0;                 // signed: positive when the winding faces outward

    // Adds another solid's counts and volume, as for bodies checked one by one and reported
    // as one; the size stays this one's, since only the union of both bounds gives it.
    void addCounts(const MeshSummary& other)
    {
        triangles += other.triangles;
        openEdges += other.openEdges;
        overusedEdges += other.overusedEdges;
        misorientedEdges += other.misorientedEdges;
        degenerateTriangles += other.degenerateTriangles;
        zeroAreaTriangles += other.zeroAreaTriangles;
        volume += other.volume;
    }

    // Every edge is shared by exactly two triangles.
    bool closed() const { return triangles > 0 && openEdges == 0 && overusedEdges == 0; }
    // Closed, consistently wound, without collapsed triangles, enclosing positive volume.
    bool watertight() const
    {
        return closed() && misorientedEdges == 0 && degenerateTriangles == 0 && zeroAreaTriangles == 0 &&
               volume > 0.0;
    }
};

// Vertices welded where their positions are equal (caps and walls are built from the same
// points): each vertex's welded number, numbered in the order positions first appear.
struct PositionWeld {
    std::vector<std::uint32_t> of;
    std::uint32_t count = 0;
};
PositionWeld weldPositions(const std::vector<MeshVertex>& vertices);

// Welds vertices with equal positions and counts how each edge is used, linear in the index
// count. With `faulty`, it also lists (in order, each once) the triangles that keep the mesh
// from being watertight: those on an open, overused or misoriented edge and the degenerate and
// zero-area ones.
MeshSummary summarizeMesh(const TextMesh& mesh, std::vector<std::size_t>* faulty = nullptr);
// The same with the mesh's vertices welded already (weldPositions(mesh.vertices)).
MeshSummary summarizeMesh(const TextMesh& mesh, const PositionWeld& weld, std::vector<std::size_t>* faulty = nullptr);

}  // namespace morvex
