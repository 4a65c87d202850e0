/*
 * Keeps a per-thread cache of shaped pieces, ordered by how recently each was used. cachedPiece
 * builds a key from the layout's prefix, a direction digit and the text. On a hit it returns the
 * cached piece. On a miss it shapes the piece, inserts it and evicts the least recently used
 * pieces until the glyph budget fits again. The cache lives in a thread_local holder whose
 * destructor raises a flag, so clearLayoutCache leaves the cache alone once the holder is gone.
 */
#include "geometry/layout/PieceCache.h"

#include "geometry/layout/TextLayouter.h"

#include <QString>

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace morvex {
namespace {

// Each entry costs its glyphCount plus one, so a piece with no glyphs still counts toward the
// budget.
constexpr std::size_t kCacheGlyphBudget = 1u << 19;  // per thread, about 16 MB

// Laid-out pieces of this thread's recent lines, least recently used dropped first.
class PieceCache {
public:
    const ShapedPiece* find(const QString& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        // splice moves the node to the front without invalidating iterators, so m_index stays
        // correct.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return &found->second->second;
    }

    const ShapedPiece& insert(const QString& key, ShapedPiece piece)
    {
        m_glyphs += piece.glyphCount + 1;
        m_entries.emplace_front(key, std::move(piece));
        m_index[key] = m_entries.begin();
        // The size check keeps the entry just inserted even when it alone is over budget, so the
        // reference returned below always exists.
        while (m_glyphs > kCacheGlyphBudget && m_entries.size() > 1) {
            m_glyphs -= m_entries.back().second.glyphCount + 1;
            m_index.erase(m_entries.back().first);
            m_entries.pop_back();
        }
        return m_entries.front().second;
    }

    void clear()
    {
        m_index.clear();
        m_entries.clear();
        m_glyphs = 0;
    }

private:
    std::list<std::pair<QString, ShapedPiece>> m_entries;
    std::unordered_map<QString, std::list<std::pair<QString, ShapedPiece>>::iterator> m_index;
    std::size_t m_glyphs = 0;
};

// Threads Qt adopted report their end after their thread_local objects are gone; the flag,
// which has no destructor, outlives them and says so.
thread_local bool t_pieceCacheGone = false;

struct PieceCacheHolder {
    PieceCache cache;
    ~PieceCacheHolder() { t_pieceCacheGone = true; }
};

PieceCache& pieceCache()
{
    thread_local PieceCacheHolder holder;
    return holder.cache;
}

}  // namespace

const ShapedPiece& cachedPiece(QStringView text, const LayoutContext& ctx, Direction direction)
{
    QString key;
    key.reserve(ctx.cacheKeyPrefix.size() + text.size() + 1);
    key += ctx.cacheKeyPrefix;
    // The digit is u'0' plus the enum's value, so the same text shaped in different directions
    // gets separate entries.
    key += QChar(u'0' + static_cast<int>(direction));
    key += text;
    PieceCache& cache = pieceCache();
    if (const ShapedPiece* hit = cache.find(key))
        return *hit;
    return cache.insert(key, shapePiece(text, ctx, direction));
}

void clearLayoutCache()
{
    if (!t_pieceCacheGone)
        pieceCache().clear();
}

}  // namespace morvex
