/*
 * Keeps one text mesh on the GPU. The constructor creates a vertex array, a vertex buffer and an
 * index buffer, and records their layout once. upload replaces both buffers' contents and
 * remembers the counts, and draw issues one indexed draw.
 */
#include "MeshBuffers.h"

#include <type_traits>

namespace morvex::gl {

static_assert(sizeof(MeshVertex) == 6 * sizeof(float), "a vertex uploads as six tightly packed floats");
static_assert(std::is_standard_layout_v<MeshVertex>);

MeshBuffers::MeshBuffers(Functions& gl)
    : m_gl(&gl), m_vertexArray(GlVertexArray::create(gl)), m_vertices(GlBuffer::create(gl)),
      m_indices(GlBuffer::create(gl))
{
    gl.glBindVertexArray(m_vertexArray.id());
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_vertices.id());
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.id()); // recorded in the vertex array
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    gl.glEnableVertexAttribArray(0);
    // Attribute 0 is the position at offset 0 and attribute 1 the normal 12 bytes on; both step by
    // the 24-byte stride.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(sizeof(QVector3D))); // normal follows position
    gl.glBindVertexArray(0);
}

void MeshBuffers::upload(const TextMesh& mesh)
{
    m_gl->glBindVertexArray(m_vertexArray.id());
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_vertices.id());
    m_gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                       mesh.vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding belongs to the vertex array, so with the array bound this writes
    // the mesh's own index buffer.
    m_gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                       mesh.indices.data(), GL_STATIC_DRAW);
    m_gl->glBindVertexArray(0);
    m_vertexCount = mesh.vertices.size();
    m_indexCount = mesh.indices.size();
}

void MeshBuffers::draw()
{
    // An empty mesh draws nothing; the count is also 0 until the first upload.
    if (m_indexCount == 0)
        return;
    m_gl->glBindVertexArray(m_vertexArray.id());
    m_gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_INT, nullptr);
    m_gl->glBindVertexArray(0);
}

void MeshBuffers::reset() noexcept
{
    // Releases the objects in reverse order of creation and zeroes the counts, so draw and
    // triangleCount see an empty mesh.
    m_indices.reset();
    m_vertices.reset();
    m_vertexArray.reset();
    m_vertexCount = 0;
    m_indexCount = 0;
}

} // namespace morvex::gl
