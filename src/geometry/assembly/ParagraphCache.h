#pragma once

// Paragraphs (text between line breaks) recently laid out and placed, shared by every thread
// and every text: a text edited in one paragraph finds the others here, placed as they still
// are unless lines above them came or went.

#include "geometry/assembly/GeometryAssembler.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace morvex {

// A paragraph's lines, each placed where it was in the text that placed it; characters counted
// from the paragraph's start. Immutable once cached.
struct PlacedParagraph {
    std::vector<PlacedLine> lines;
    std::size_t placementCount = 0;
    // The different meshes its placements hold, and their bytes: what keeping it keeps alive.
    // Filled by noteMeshes() once the lines are placed.
    std::vector<const GlyphMesh*> meshes;
    std::size_t meshBytes = 0;

    void noteMeshes();
};
using PlacedParagraphPtr = std::shared_ptr<const PlacedParagraph>;

// Process-wide, safe from any thread. The key names the paragraph's text and everything of
// the shape that changes how it is laid out and placed.
class ParagraphCache {
public:
    static ParagraphCache& shared();

    PlacedParagraphPtr find(const QString& key);
    // Replaces what the key had; a paragraph the cache does not admit is not kept.
    void insert(const QString& key, PlacedParagraphPtr paragraph);
    // Whether it would keep the paragraph: not one of more than a quarter of either budget,
    // which would push out most others for one text.
    bool admits(const PlacedParagraph& paragraph) const;
    void clear();

    // Placements held; the least recently used paragraphs go past kPlacementBudget.
    std::size_t placementCount() const;
    static constexpr std::size_t kPlacementBudget = std::size_t{1} << 18;  // about 16 MB

    // Bytes of the different meshes its paragraphs hold, each counted once; the least recently
    // used paragraphs go past the mesh byte budget. Most of these meshes are the glyph cache's
    // too; those that it has let go live on here, so they are bounded as that cache is (texts
    // whose words are merged solids of their own make a mesh per word).
    std::size_t meshByteSize() const;
    std::size_t meshByteBudget() const;
    void setMeshByteBudget(std::size_t bytes);

private:
    ParagraphCache();
    ~ParagraphCache();
    struct Store;
    std::unique_ptr<Store> m_store;
};

}  // namespace morvex
