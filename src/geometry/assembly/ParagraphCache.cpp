#include "geometry/assembly/ParagraphCache.h"

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace morvex {

struct ParagraphCache::Store {
    using Entry = std::pair<QString, PlacedParagraphPtr>;
    mutable std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index;
    std::size_t placements = 0;

    static std::size_t weight(const PlacedParagraph& p) { return p.placementCount + p.lines.size() + 1; }
};

ParagraphCache::ParagraphCache() : m_store(std::make_unique<Store>()) {}
ParagraphCache::~ParagraphCache() = default;

ParagraphCache& ParagraphCache::shared()
{
    static ParagraphCache cache;
    return cache;
}

bool ParagraphCache::admits(const PlacedParagraph& paragraph)
{
    return Store::weight(paragraph) <= kPlacementBudget / 4;
}

PlacedParagraphPtr ParagraphCache::find(const QString& key)
{
    Store& s = *m_store;
    const std::lock_guard lock(s.mutex);
    const auto found = s.index.find(key);
    if (found == s.index.end())
        return nullptr;
    s.entries.splice(s.entries.begin(), s.entries, found->second);
    return found->second->second;
}

void ParagraphCache::insert(const QString& key, PlacedParagraphPtr paragraph)
{
    if (!paragraph || !admits(*paragraph))
        return;
    Store& s = *m_store;
    const std::lock_guard lock(s.mutex);
    if (const auto found = s.index.find(key); found != s.index.end()) {
        // Placed again elsewhere (or by another thread meanwhile): the newest placing stays.
        s.placements -= Store::weight(*found->second->second);
        s.entries.erase(found->second);
        s.index.erase(found);
    }
    s.placements += Store::weight(*paragraph);
    s.entries.emplace_front(key, std::move(paragraph));
    s.index.emplace(key, s.entries.begin());
    while (s.placements > kPlacementBudget && s.entries.size() > 1) {
        s.placements -= Store::weight(*s.entries.back().second);
        s.index.erase(s.entries.back().first);
        s.entries.pop_back();
    }
}

void ParagraphCache::clear()
{
    Store& s = *m_store;
    std::list<Store::Entry> dropped;
    {
        const std::lock_guard lock(s.mutex);
        s.index.clear();
        dropped.swap(s.entries);
        s.placements = 0;
    }
}

std::size_t ParagraphCache::placementCount() const
{
    const std::lock_guard lock(m_store->mutex);
    return m_store->placements;
}

}  // namespace morvex
