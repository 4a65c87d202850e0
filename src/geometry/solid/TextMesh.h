#pragma once

#include <QVector3D>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace morvex {

// One vertex of the text mesh: six floats, uploaded to the GPU as they are.
struct MeshVertex {
    QVector3D position;
    QVector3D normal;
};

// A run of a mesh's indices drawn wholly, caps and sides, in one colour of its own.
struct ColourSpan {
    std::size_t first = 0;   // into TextMesh::indices
    std::size_t count = 0;
    std::uint32_t rgba = 0;  // 0xAARRGGBB

    bool operator==(const ColourSpan& o) const { return first == o.first && count == o.count && rgba == o.rgba; }
};

// Extruded text as one indexed triangle list, in em units (em height 1.0), y up, viewer on +Z.
struct TextMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    // indices[0, faceIndexCount) are the front and back caps (the face material); the rest are
    // the sides: walls and bevels (the side material). Caps and sides share no vertex.
    std::size_t faceIndexCount = 0;
    // The layers of colour glyphs, each colour one run at the end of the indices, after every
    // triangle of the text's own colours (which faceIndexCount splits). Empty for a text without.
    std::vector<ColourSpan> colourSpans;
    QVector3D boundsMin;                 // axis-aligned bounds of all vertices
    QVector3D boundsMax;

    bool empty() const { return indices.empty(); }
    // Where the text's own colours end: the first colour span's start, or all the indices.
    std::size_t ownColourEnd() const { return colourSpans.empty() ? indices.size() : colourSpans.front().first; }
};

// A box that grows to take in points. It starts empty: min above max, each at the float limit.
struct PointBounds {
    QVector3D min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::max()};
    QVector3D max = -min;

    void add(const QVector3D& p)
    {
        min = QVector3D(std::min(min.x(), p.x()), std::min(min.y(), p.y()), std::min(min.z(), p.z()));
        max = QVector3D(std::max(max.x(), p.x()), std::max(max.y(), p.y()), std::max(max.z(), p.z()));
    }
    bool empty() const { return min.x() > max.x(); }
};

// The box around the vertices' positions; with no vertex, min is above max (each at the float
// limit).
inline void vertexBounds(const std::vector<MeshVertex>& vertices, QVector3D& boundsMin, QVector3D& boundsMax)
{
    PointBounds box;
    for (const MeshVertex& v : vertices)
        box.add(v.position);
    boundsMin = box.min;
    boundsMax = box.max;
}

}  // namespace morvex
