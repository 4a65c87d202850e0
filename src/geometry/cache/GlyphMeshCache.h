#pragma once

// Process-wide cache of what glyphs are made of: filled outlines per (face, glyph, quality) and
// solids per (face, glyph, quality, extrusion profile), and the solids of merged clusters of
// overlapping glyphs per (members, their relative offsets, quality, profile). Every view and
// every build thread share it. It is bounded by bytes and drops the least recently used entry
// first; an entry still held by a TextGeometry lives on there until that lets go.

#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/layout/FaceIdentity.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/TextGeometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvex {

using FilledRegionPtr = std::shared_ptr<const FilledRegion>;

class GlyphMeshCache {
public:
    static constexpr std::size_t kDefaultByteBudget = std::size_t{64} << 20;

    struct Statistics {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::uint64_t evictions = 0;
    };

    explicit GlyphMeshCache(std::size_t byteBudget = kDefaultByteBudget);

    // The one every build uses.
    static GlyphMeshCache& shared();

    // The cached value for `key`, or what `make` returns, which is then cached. `make` runs
    // outside the lock; two threads missing the same key at once may both build it, and the
    // first one stored is kept.
    FilledRegionPtr region(const std::string& key, const std::function<FilledRegion()>& make);
    GlyphMeshPtr mesh(const std::string& key, const std::function<GlyphMesh()>& make);

    void setByteBudget(std::size_t bytes);
    std::size_t byteBudget() const;
    std::size_t byteSize() const;
    std::size_t entryCount() const;
    Statistics statistics() const;
    void clear();

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const void> value;
        std::size_t bytes = 0;
    };

    std::shared_ptr<const void> lookUp(const std::string& key);
    std::shared_ptr<const void> store(const std::string& key, std::shared_ptr<const void> value, std::size_t bytes);
    void evictLocked();

    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
    std::size_t m_budget = kDefaultByteBudget;
    std::size_t m_bytes = 0;
    Statistics m_statistics;
};

// Bytes a filled region holds, for the budget.
std::size_t byteSizeOf(const FilledRegion& region);

// Cache keys. Quality and profile are part of every mesh key; a cluster's key lists its members
// in order with their offsets from the first member, on the geometry grid.
std::string glyphRegionKey(FaceId face, std::uint32_t glyph, int quality);
std::string glyphMeshKey(FaceId face, std::uint32_t glyph, int quality, const ExtrusionProfile& profile);
// Layers of a colour glyph (by index, one colour's), each cut where the glyph's later layers
// cover it, as one region or solid.
std::string colourLayerRegionKey(FaceId face, std::uint32_t glyph, const std::vector<std::uint32_t>& layers,
                                 int quality);
std::string colourLayerMeshKey(FaceId face, std::uint32_t glyph, const std::vector<std::uint32_t>& layers,
                               int quality, const ExtrusionProfile& profile);
std::string barMeshKey(double width, double thickness, const ExtrusionProfile& profile);

class ClusterKey {
public:
    ClusterKey(int quality, const ExtrusionProfile& profile);
    void addGlyph(FaceId face, std::uint32_t glyph, double dx, double dy);
    void addBar(double width, double thickness, double dx, double dy);
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

}  // namespace morvex
