/*
 * Keeps placed paragraphs by key in a most-recently-used list under one mutex, bounded by two
 * budgets: a weight of placements and lines, and the bytes of the distinct meshes held. The store
 * counts meshes from a paragraph's meshes list, which noteMeshes fills, so that list must be
 * current before insert. A mesh held by several entries is counted once through a holder count.
 * find moves a hit to the front; insert replaces any entry with the same key and then trims from
 * the back.
 */
#include "geometry/assembly/ParagraphCache.h"

#include "geometry/cache/GlyphMeshCache.h"

#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace morvex {

void PlacedParagraph::noteMeshes()
{
    // A mesh used by several placements is listed and counted once, so meshBytes holds the
    // paragraph's distinct mesh bytes.
    std::unordered_set<const GlyphMesh*> seen;
    meshes.clear();
    meshBytes = 0;
    for (const PlacedLine& line : lines) {
        for (const GlyphPlacement& placement : line.placements) {
            if (seen.insert(placement.mesh.get()).second) {
                meshes.push_back(placement.mesh.get());
                meshBytes += placement.mesh->byteSize();
            }
        }
    }
}

struct ParagraphCache::Store {
    using Entry = std::pair<QString, PlacedParagraphPtr>;
    mutable std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index;
    std::size_t placements = 0;
    // How many entries hold each mesh, and the bytes of those held at all.
    std::unordered_map<const GlyphMesh*, std::size_t> meshHolders;
    std::size_t meshBytes = 0;
    std::size_t meshBudget = GlyphMeshCache::kDefaultByteBudget;

    // The +1 gives even an empty paragraph weight; 10 placements on 2 lines weigh 13.
    static std::size_t weight(const PlacedParagraph& p) { return p.placementCount + p.lines.size() + 1; }

    void add(const QString& key, PlacedParagraphPtr paragraph)
    {
        placements += weight(*paragraph);
        for (const GlyphMesh* mesh : paragraph->meshes) {
            // Only the first holder adds a mesh's bytes, so a mesh held by three entries counts
            // once.
            if (meshHolders[mesh]++ == 0)
                meshBytes += mesh->byteSize();
        }
        entries.emplace_front(key, std::move(paragraph));
        index.emplace(key, entries.begin());
    }

    void remove(std::list<Entry>::iterator entry)
    {
        const PlacedParagraph& paragraph = *entry->second;
        placements -= weight(paragraph);
        for (const GlyphMesh* mesh : paragraph.meshes) {
            const auto holders = meshHolders.find(mesh);
            // Mirrors add: the bytes leave the total only when the last entry holding the mesh
            // goes.
            if (--holders->second == 0) {
                meshBytes -= mesh->byteSize();
                meshHolders.erase(holders);
            }
        }
        index.erase(entry->first);
        entries.erase(entry);
    }

    void trim()
    {
        // Evicts from the least recently used end but keeps the last entry, so one entry stays
        // even when it alone exceeds a budget, for instance after setMeshByteBudget lowers it.
        while ((placements > kPlacementBudget || meshBytes > meshBudget) && entries.size() > 1)
            remove(std::prev(entries.end()));
    }
};

ParagraphCache::ParagraphCache() : m_store(std::make_unique<Store>()) {}
ParagraphCache::~ParagraphCache() = default;

ParagraphCache& ParagraphCache::shared()
{
    static ParagraphCache cache;
    return cache;
}

bool ParagraphCache::admits(const PlacedParagraph& paragraph) const
{
    const std::lock_guard lock(m_store->mutex);
    // A paragraph must fit within a quarter of each budget, so one insert cannot push out most of
    // the cache.
    return Store::weight(paragraph) <= kPlacementBudget / 4 && paragraph.meshBytes <= m_store->meshBudget / 4;
}

PlacedParagraphPtr ParagraphCache::find(const QString& key)
{
    Store& s = *m_store;
    const std::lock_guard lock(s.mutex);
    const auto found = s.index.find(key);
    if (found == s.index.end())
        return nullptr;
    // splice moves the node to the front without invalidating the iterator stored in index.
    s.entries.splice(s.entries.begin(), s.entries, found->second);
    return found->second->second;
}

void ParagraphCache::insert(const QString& key, PlacedParagraphPtr paragraph)
{
    // admits takes the mutex itself, so it runs before the lock below; std::mutex is not
    // recursive.
    if (!paragraph || !admits(*paragraph))
        return;
    Store& s = *m_store;
    const std::lock_guard lock(s.mutex);
    // Placed again elsewhere (or by another thread meanwhile): the newest placing stays.
    if (const auto found = s.index.find(key); found != s.index.end())
        s.remove(found->second);
    s.add(key, std::move(paragraph));
    s.trim();
}

void ParagraphCache::clear()
{
    Store& s = *m_store;
    // Entries are swapped out under the lock and freed when dropped leaves scope, after the lock
    // is released.
    std::list<Store::Entry> dropped;
    {
        const std::lock_guard lock(s.mutex);
        s.index.clear();
        dropped.swap(s.entries);
        s.placements = 0;
        s.meshHolders.clear();
        s.meshBytes = 0;
    }
}

std::size_t ParagraphCache::placementCount() const
{
    const std::lock_guard lock(m_store->mutex);
    return m_store->placements;
}

std::size_t ParagraphCache::meshByteSize() const
{
    const std::lock_guard lock(m_store->mutex);
    return m_store->meshBytes;
}

std::size_t ParagraphCache::meshByteBudget() const
{
    const std::lock_guard lock(m_store->mutex);
    return m_store->meshBudget;
}

void ParagraphCache::setMeshByteBudget(std::size_t bytes)
{
    const std::lock_guard lock(m_store->mutex);
    m_store->meshBudget = bytes;
    // Lowering the budget evicts at once rather than at the next insert.
    m_store->trim();
}

}  // namespace morvex
