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
    QVector3D boundsMin;                 // axis-aligned bounds of all vertices
    QVector3D boundsMax;

    bool empty() const { return indices.empty(); }
};

}  // namespace morvex
