/*
 * Keeps glyph meshes resident on the GPU in a least-recently-used list, indexed by a map from mesh
 * address to list node. acquire finds a mesh, uploads it on a miss or when its address now belongs
 * to another mesh, stamps it with the current frame and moves it to the front. trim drops entries
 * whose mesh is gone, then evicts from the back while the cache is over budget, stopping at
 * anything used this frame. m_bytes is kept equal to the sum of the entries' sizes through
 * acquire, evict and clear.
 */
#include "gl/GpuMeshCache.h"

#include <QLoggingCategory>

#include <limits>
#include <type_traits>

namespace morvex::gl {
namespace {

Q_LOGGING_CATEGORY(lcMeshCache, "morvex.render.meshes")

static_assert(sizeof(MeshVertex) == 6 * sizeof(float), "a vertex uploads as six tightly packed floats");
// upload's stride and the normal's offset depend on this plain, tightly packed layout.
static_assert(std::is_standard_layout_v<MeshVertex>);

// Whether GL may draw the mesh as it is: every index names a vertex and the counts fit GL's types.
bool drawable(const TextMesh& mesh)
{
    constexpr auto kMaxCount = static_cast<std::size_t>(std::numeric_limits<GLsizei>::max());
    // The indices must form whole triangles, and the face range must lie within them. The count
    // must also fit the GLsizei counts that GpuMesh stores.
    if (mesh.indices.size() > kMaxCount || mesh.indices.size() % 3 != 0 || mesh.faceIndexCount > mesh.indices.size())
        return false;
    for (const std::uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size())
            return false;
    return true;
}

} // namespace

GpuMeshCache::GpuMeshCache(Functions& gl, std::size_t budgetBytes) : m_gl(&gl), m_budget(budgetBytes) {}

const GpuMesh& GpuMeshCache::acquire(const GlyphMeshPtr& mesh)
{
    const auto found = m_entries.find(mesh.get());
    if (found != m_entries.end()) {
        Order::iterator entry = found->second;
        // A weak pointer that has expired, or that locks to a different object, shows the address
        // was reused; the byte total swaps the old size for the new.
        if (entry->source.lock() != mesh) {
            // The address now belongs to another mesh: the stored shape is not this one.
            m_bytes -= entry->gpu.bytes;
            entry->source = mesh;
            upload(*mesh, entry->gpu);
            m_bytes += entry->gpu.bytes;
        }
        entry->lastFrame = m_frame;
        // splice moves the node without invalidating the iterator stored in m_entries.
        m_order.splice(m_order.begin(), m_order, entry);
        return entry->gpu;
    }
    // A new entry goes in at the front, already stamped with this frame, so trim cannot evict it
    // before the next beginFrame.
    m_order.push_front(Entry{mesh, mesh.get(), GpuMesh{}, m_frame});
    Order::iterator entry = m_order.begin();
    m_entries.emplace(mesh.get(), entry);
    upload(*mesh, entry->gpu);
    m_bytes += entry->gpu.bytes;
    return entry->gpu;
}

void GpuMeshCache::upload(const GlyphMesh& glyph, GpuMesh& gpu)
{
    Functions& gl = *m_gl;
    const TextMesh& mesh = glyph.mesh;
    ++m_uploads;
    // The GL objects are made once per entry; a re-upload reuses them and only replaces the buffer
    // contents.
    if (!gpu.vertexArray) {
        gpu.vertexArray = GlVertexArray::create(gl);
        gpu.vertices = GlBuffer::create(gl);
        gpu.indices = GlBuffer::create(gl);
        gl.glBindVertexArray(gpu.vertexArray.id());
        gl.glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.id());
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.id()); // recorded in the vertex array
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void*>(sizeof(QVector3D))); // normal follows position
        gl.glEnableVertexAttribArray(2);
        // Attribute 2 advances once per instance; its buffer is pointed at later, by the code that
        // draws.
        gl.glVertexAttribDivisor(2, 1);
        gl.glBindVertexArray(0);
    }
    const bool ok = drawable(mesh);
    if (!ok)
        qCWarning(lcMeshCache, "a glyph mesh with %zu vertices and %zu indices names vertices it does not have; "
                               "it is not drawn",
                  mesh.vertices.size(), mesh.indices.size());
    // An undrawable mesh gets empty buffers and zero counts, so drawing it draws nothing. It stays
    // cached and is not checked again unless its address is reused.
    const std::size_t vertexBytes = ok ? mesh.vertices.size() * sizeof(MeshVertex) : 0;
    const std::size_t indexBytes = ok ? mesh.indices.size() * sizeof(std::uint32_t) : 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.id());
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), ok ? mesh.vertices.data() : nullptr,
                    GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The element-array binding is state of the vertex array, so binding the array is what aims
    // GL_ELEMENT_ARRAY_BUFFER at gpu.indices.
    gl.glBindVertexArray(gpu.vertexArray.id());
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), ok ? mesh.indices.data() : nullptr,
                    GL_STATIC_DRAW);
    gl.glBindVertexArray(0);
    gpu.indexCount = ok ? static_cast<GLsizei>(mesh.indices.size()) : 0;
    gpu.faceIndexCount = ok ? static_cast<GLsizei>(mesh.faceIndexCount) : 0;
    // sizeof(Entry) counts the bookkeeping too, so even an empty mesh weighs against the budget.
    gpu.bytes = vertexBytes + indexBytes + sizeof(Entry);
}

void GpuMeshCache::evict(Order::iterator entry) noexcept
{
    m_bytes -= entry->gpu.bytes;
    // The map entry goes first, because entry->key cannot be read once the list node is erased.
    m_entries.erase(entry->key);
    m_order.erase(entry); // deletes the GL objects
}

void GpuMeshCache::trim() noexcept
{
    for (auto it = m_order.begin(); it != m_order.end();) {
        // next is taken before evict invalidates it.
        const auto next = std::next(it);
        if (it->source.expired())
            evict(it);
        it = next;
    }
    // The list runs most recent first, so once the back entry was used this frame, every entry
    // was. The cache then stays over budget rather than dropping meshes the frame needs.
    while (m_bytes > m_budget && !m_order.empty() && m_order.back().lastFrame != m_frame)
        evict(std::prev(m_order.end()));
}

void GpuMeshCache::clear() noexcept
{
    m_entries.clear();
    // Destroying the list deletes every GL object, so the context must be current, including when
    // the destructor calls this.
    m_order.clear();
    m_bytes = 0;
}

} // namespace morvex::gl
