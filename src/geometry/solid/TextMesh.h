#pragma once

#include <QVector3D>

#include <cstdint>
#include <vector>

namespace morvex {

// One vertex of the text mesh: six floats, uploaded to the GPU as they are.
struct MeshVertex {
    QVector3D position;
    QVector3D normal;
};

// Extruded text as one indexed triangle list, in em units (em height 1.0), y up, viewer on +Z.
struct TextMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    // indices[0, faceIndexCount) are the front and back caps (the face material); the rest are
    // the sides: walls and bevels (the side material). Caps and sides share no vertex.
    std::size_t faceIndexCount = 0;
    QVector3D boundsMin;                 // axis-aligned bounds of all vertices
    QVector3D boundsMax;

    bool empty() const { return indices.empty(); }
};

}  // namespace morvex
