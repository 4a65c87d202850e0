#pragma once

#include <QVector3D>

#include <cstdint>
#include <vector>

namespace morvex {

// One vertex of the text mesh: plain data, uploaded to the GPU as six floats.
struct MeshVertex {
    QVector3D position;
    QVector3D normal;
};

// Extruded text as one indexed triangle mesh, in em units (the em height is 1).
struct TextMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; // triangles, counter-clockwise seen from outside
    QVector3D boundsMin;
    QVector3D boundsMax;

    bool empty() const { return indices.empty(); }
};

} // namespace morvex
