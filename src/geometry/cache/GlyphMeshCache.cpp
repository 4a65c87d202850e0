/*
 * Builds glyph outlines and solids once and shares them through one mutex-guarded
 * least-recently-used list, keyed by byte strings that the key functions below assemble. region()
 * and mesh() look a key up first; on a miss they build outside the lock, then store(), which keeps
 * whatever entry a racing thread stored first and then evicts from the list's tail until the byte
 * total fits the budget. Values are held as shared_ptr<const void>, so each key kind starts with
 * its own tag letter ('r', 'g', 'l', 'L', 'b', 'c'), which keeps a region and a mesh from ever
 * sharing a key and being cast to the wrong type.
 */
#include "geometry/cache/GlyphMeshCache.h"

#include "geometry/outline/ContourSet.h"

#include <cmath>
#include <cstring>

namespace morvex {
namespace {

// Appends the value's raw bytes, so two keys match only when every field's bytes match (a double's
// 0.0 and -0.0 differ). Every field has a fixed width, so no separators are needed; the only
// variable-length part, a colour glyph's layer list, always comes last.
template <typename T>
void appendBytes(std::string& key, const T& value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

// Offsets are on the geometry grid, so whole grid steps name them exactly.
std::int64_t gridSteps(double v)
{
    // Rounding to whole steps makes offsets that differ only by floating-point noise land on the
    // same integer, and so on the same key.
    return static_cast<std::int64_t>(std::llround(snapToGrid(v) * kGridSteps));
}

void appendProfile(std::string& key, const ExtrusionProfile& p)
{
    // Depth and smoothing angle go in as raw doubles, unsnapped; only the three bevel fields are
    // zeroed when unused, so profiles that differ only in those share one key.
    appendBytes(key, p.depth);
    // Without a bevel its size, depth and segments do not change the solid.
    const bool bevelled = p.bevelled();
    appendBytes(key, bevelled ? p.bevelSize : 0.0);
    appendBytes(key, bevelled ? p.bevelDepth : 0.0);
    appendBytes(key, bevelled ? p.bevelSegments : 0);
    appendBytes(key, p.smoothAngleDegrees);
}

}  // namespace

// Counts capacity rather than size, so space reserved but not filled counts against the budget
// too.
std::size_t byteSizeOf(const FilledRegion& region)
{
    return sizeof(FilledRegion) + region.boundary.points.capacity() * sizeof(Point2) +
           region.boundary.ends.capacity() * sizeof(std::uint32_t) + region.extraPoints.capacity() * sizeof(Point2) +
           region.triangles.capacity() * sizeof(std::uint32_t);
}

GlyphMeshCache::GlyphMeshCache(std::size_t byteBudget) : m_budget(byteBudget) {}

GlyphMeshCache& GlyphMeshCache::shared()
{
    static GlyphMeshCache cache;
    return cache;
}

// A hit has already been moved to the front by lookUp. On a miss, if another thread stored the key
// meanwhile, store() returns that value and the one built here is dropped.
FilledRegionPtr GlyphMeshCache::region(const std::string& key, const std::function<FilledRegion()>& make)
{
    if (auto hit = lookUp(key))
        return std::static_pointer_cast<const FilledRegion>(hit);
    auto made = std::make_shared<const FilledRegion>(make());
    // The key's length counts too, because the entry keeps its own copy of it.
    const std::size_t bytes = byteSizeOf(*made) + key.size();
    return std::static_pointer_cast<const FilledRegion>(store(key, std::move(made), bytes));
}

GlyphMeshPtr GlyphMeshCache::mesh(const std::string& key, const std::function<GlyphMesh()>& make)
{
    if (auto hit = lookUp(key))
        return std::static_pointer_cast<const GlyphMesh>(hit);
    auto made = std::make_shared<const GlyphMesh>(make());
    const std::size_t bytes = made->byteSize() + key.size();
    return std::static_pointer_cast<const GlyphMesh>(store(key, std::move(made), bytes));
}

// splice() moves the node without invalidating its iterator, so the index entry stays valid while
// the hit becomes most recently used.
std::shared_ptr<const void> GlyphMeshCache::lookUp(const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find(key);
    if (found == m_index.end()) {
        ++m_statistics.misses;
        return nullptr;
    }
    ++m_statistics.hits;
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->value;
}

// When the key is already present, the new value and its bytes are discarded and the byte total is
// unchanged. A new entry goes in at the front, but if it alone exceeds the budget, eviction
// removes it again at once; the caller still gets it, just uncached.
std::shared_ptr<const void> GlyphMeshCache::store(const std::string& key, std::shared_ptr<const void> value, std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find(key);
    if (found != m_index.end())
        return found->second->value;  // another thread built it first
    m_entries.push_front({key, value, bytes});
    m_index.emplace(key, m_entries.begin());
    m_bytes += bytes;
    evictLocked();
    return value;
}

// Caller must hold m_mutex. Evicts from the back (least recently used); the index entry is erased
// before pop_back because `last` refers into that node. An evicted value stays alive for anyone
// still holding its pointer.
void GlyphMeshCache::evictLocked()
{
    while (m_bytes > m_budget && !m_entries.empty()) {
        const Entry& last = m_entries.back();
        m_bytes -= last.bytes;
        m_index.erase(last.key);
        m_entries.pop_back();
        ++m_statistics.evictions;
    }
}

// Lowering the budget evicts at once; a budget of zero empties the cache.
void GlyphMeshCache::setByteBudget(std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    m_budget = bytes;
    evictLocked();
}

std::size_t GlyphMeshCache::byteBudget() const
{
    const std::lock_guard lock(m_mutex);
    return m_budget;
}

std::size_t GlyphMeshCache::byteSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::size_t GlyphMeshCache::entryCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

GlyphMeshCache::Statistics GlyphMeshCache::statistics() const
{
    const std::lock_guard lock(m_mutex);
    return m_statistics;
}

// Statistics are kept; pointers already handed out stay valid.
void GlyphMeshCache::clear()
{
    const std::lock_guard lock(m_mutex);
    m_index.clear();
    m_entries.clear();
    m_bytes = 0;
}

std::string glyphRegionKey(FaceId face, std::uint32_t glyph, int quality)
{
    std::string key(1, 'r');
    appendBytes(key, face);
    appendBytes(key, glyph);
    appendBytes(key, quality);
    return key;
}

std::string glyphMeshKey(FaceId face, std::uint32_t glyph, int quality, const ExtrusionProfile& profile)
{
    std::string key(1, 'g');
    appendBytes(key, face);
    appendBytes(key, glyph);
    appendBytes(key, quality);
    appendProfile(key, profile);
    return key;
}

// Layers go in the order given, so the same set listed in another order gives another key.
std::string colourLayerRegionKey(FaceId face, std::uint32_t glyph, const std::vector<std::uint32_t>& layers,
                                 int quality)
{
    std::string key(1, 'l');
    appendBytes(key, face);
    appendBytes(key, glyph);
    appendBytes(key, quality);
    for (const std::uint32_t layer : layers)
        appendBytes(key, layer);
    return key;
}

// The profile comes before the layers so that the variable-length list stays last.
std::string colourLayerMeshKey(FaceId face, std::uint32_t glyph, const std::vector<std::uint32_t>& layers,
                               int quality, const ExtrusionProfile& profile)
{
    std::string key(1, 'L');
    appendBytes(key, face);
    appendBytes(key, glyph);
    appendBytes(key, quality);
    appendProfile(key, profile);
    for (const std::uint32_t layer : layers)
        appendBytes(key, layer);
    return key;
}

// Width and thickness are snapped to grid steps, so bars that differ only by rounding noise share
// one solid.
std::string barMeshKey(double width, double thickness, const ExtrusionProfile& profile)
{
    std::string key(1, 'b');
    appendBytes(key, gridSteps(width));
    appendBytes(key, gridSteps(thickness));
    appendProfile(key, profile);
    return key;
}

ClusterKey::ClusterKey(int quality, const ExtrusionProfile& profile) : m_key(1, 'c')
{
    appendBytes(m_key, quality);
    appendProfile(m_key, profile);
}

// Each member starts with its own tag ('g' or 'b') and has a fixed width, so a sequence of glyphs
// and bars reads back one way only.
void ClusterKey::addGlyph(FaceId face, std::uint32_t glyph, double dx, double dy)
{
    m_key += 'g';
    appendBytes(m_key, face);
    appendBytes(m_key, glyph);
    appendBytes(m_key, gridSteps(dx));
    appendBytes(m_key, gridSteps(dy));
}

void ClusterKey::addBar(double width, double thickness, double dx, double dy)
{
    m_key += 'b';
    appendBytes(m_key, gridSteps(width));
    appendBytes(m_key, gridSteps(thickness));
    appendBytes(m_key, gridSteps(dx));
    appendBytes(m_key, gridSteps(dy));
}

}  // namespace morvex
