#pragma once

// The text's geometry as the view draws it: glyph meshes, each built once and shared by every
// placement and every view that uses it, and the placements that put them on the page.
// Editing one character changes one placement; flatten() makes the one closed mesh that
// export and the tests need.

#include "geometry/solid/TextMesh.h"

#include <QVector3D>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace morvex {

// One glyph, or one cluster of glyphs that overlap and were merged into one solid, at its own
// origin (em units, y up, front cap facing +Z). Immutable once built.
struct GlyphMesh {
    TextMesh mesh;

    // Bytes the mesh holds, for the cache's budget.
    std::size_t byteSize() const;
};
using GlyphMeshPtr = std::shared_ptr<const GlyphMesh>;

// Where one character of a merged cluster lies inside the cluster's mesh: the bounds of its
// glyph, in em relative to the placement's offset.
struct ClusterCharacter {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    int firstCharacter = 0;
    int characterCount = 0;
};

// The colour a placement is drawn in: the text's own (its face and side colours), or, for a
// layer of a colour glyph, one colour for the whole solid.
struct PlacementColour {
    bool own = false;        // false: the text's colours
    std::uint32_t rgba = 0;  // with own: 0xAARRGGBB

    bool operator==(const PlacementColour& o) const { return own == o.own && (!own || rgba == o.rgba); }
};

// A glyph mesh put on the page: its vertices moved by (dx, dy) em. The first baseline is at
// y = 0 and lines go down.
struct GlyphPlacement {
    GlyphMeshPtr mesh;       // never null nor empty
    double dx = 0.0;
    double dy = 0.0;
    int firstCharacter = 0;  // UTF-16 index in the text of the first character it draws
    int characterCount = 0;  // how many UTF-16 units it draws (a cluster may draw several)
    // For a cluster of several glyphs merged into one solid: where each glyph's characters are,
    // so that a point on the solid can still be told apart by character. Null otherwise.
    std::shared_ptr<const std::vector<ClusterCharacter>> characters;
    PlacementColour colour;  // a layer of a colour glyph has its own
};

// Grows the box [boundsMin, boundsMax] to hold [lo, hi]. A box whose min is above its max holds
// nothing yet, and becomes [lo, hi].
void growBounds(QVector3D& boundsMin, QVector3D& boundsMax, const QVector3D& lo, const QVector3D& hi);

// The indices of `placements` as one mesh whose vertices are theirs in turn, placement i's from
// bases[i]: the caps of the text's own colours first, then its sides, then one run per colour of
// the colour glyphs' layers (TextMesh::colourSpans); each placement's triangles keep their order.
void placeIndices(const std::vector<GlyphPlacement>& placements, const std::vector<std::uint32_t>& bases,
                  TextMesh& out);

struct TextGeometry {
    std::vector<GlyphPlacement> placements;
    QVector3D boundsMin{1.0f, 1.0f, 1.0f}; // of all placed vertices; min > max when empty
    QVector3D boundsMax{0.0f, 0.0f, 0.0f};
    // Built with GlyphFailures::Skip: the first UTF-16 index of each glyph or cluster left out
    // because its solid could not be made, in layout order.
    std::vector<int> skippedCharacters;

    bool empty() const { return placements.empty(); }
    // Whether any placement has a colour of its own (a colour glyph's layer).
    bool hasColours() const;
    std::size_t triangleCount() const;
    std::size_t vertexCount() const;
    // The point the view's model matrix moves to the origin: the middle of the bounds.
    QVector3D centre() const;
    // Every placement's mesh moved by its offset, as one closed mesh: the caps of all
    // placements first, then all sides (TextMesh::faceIndexCount), then the colour glyphs'
    // layers by colour (placeIndices).
    TextMesh flatten() const;
};

}  // namespace morvex
