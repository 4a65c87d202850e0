#pragma once

#include "gl/GlHandle.h"
#include "geometry/TextGeometry.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace morvex::gl {

// One glyph mesh on the GPU: interleaved position + normal buffer, index buffer (caps first,
// then sides) and a vertex array that binds them. Attribute 2, the per-instance offset, is
// pointed at the drawing view's instance buffer before each draw.
struct GpuMesh {
    GlVertexArray vertexArray;
    GlBuffer vertices;
    GlBuffer indices;
    GLsizei indexCount = 0;
    GLsizei faceIndexCount = 0;
    std::size_t bytes = 0;
};

// Glyph meshes uploaded once and shared by every view of the context, keyed by the mesh's
// identity (the shared_ptr's object), bounded by bytes with least-recently-drawn eviction.
// Entries whose mesh no longer exists are dropped; one whose address was reused by another mesh
// is uploaded again, so identity can never show a stale shape.
class GpuMeshCache {
public:
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{64} << 20;

    GpuMeshCache() = default;
    explicit GpuMeshCache(Functions& gl, std::size_t budgetBytes = kDefaultBudgetBytes);
    ~GpuMeshCache() { clear(); }
    GpuMeshCache(const GpuMeshCache&) = delete;
    GpuMeshCache& operator=(const GpuMeshCache&) = delete;

    // Starts a frame: meshes acquired from here until the next beginFrame() are never evicted
    // by trim().
    void beginFrame() noexcept { ++m_frame; }
    // The mesh on the GPU, uploaded now if it is not there yet. The reference stays valid until
    // trim() or clear(). The context must be current.
    const GpuMesh& acquire(const GlyphMeshPtr& mesh);
    // Drops meshes that no longer exist, then the least recently drawn ones while the cache is
    // over its budget. The context must be current.
    void trim() noexcept;
    void clear() noexcept;

    void setBudget(std::size_t bytes) noexcept { m_budget = bytes; }
    std::size_t budget() const noexcept { return m_budget; }
    std::size_t residentBytes() const noexcept { return m_bytes; }
    std::size_t residentCount() const noexcept { return m_entries.size(); }
    // Uploads since the cache was made: a measure of how much work frames cost.
    std::uint64_t uploadCount() const noexcept { return m_uploads; }

private:
    struct Entry {
        std::weak_ptr<const GlyphMesh> source;
        const GlyphMesh* key = nullptr;
        GpuMesh gpu;
        std::uint64_t lastFrame = 0;
    };
    using Order = std::list<Entry>; // most recently drawn first

    void upload(const GlyphMesh& mesh, GpuMesh& gpu);
    void evict(Order::iterator entry) noexcept;

    Functions* m_gl = nullptr;
    std::size_t m_budget = kDefaultBudgetBytes;
    std::size_t m_bytes = 0;
    std::uint64_t m_frame = 0;
    std::uint64_t m_uploads = 0;
    Order m_order;
    std::unordered_map<const GlyphMesh*, Order::iterator> m_entries;
};

} // namespace morvex::gl
