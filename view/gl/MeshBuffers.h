#pragma once

#include "GlHandle.h"
#include "TextMesh.h"

#include <cstddef>

namespace morvex::gl {

// The text mesh on the GPU: one vertex array with an interleaved position + normal buffer
// and an index buffer. Uploaded once per mesh; drawing is one glDrawElements.
class MeshBuffers {
public:
    MeshBuffers() = default;
    explicit MeshBuffers(Functions& gl);

    void upload(const TextMesh& mesh);
    void draw();
    void reset() noexcept;

    std::size_t vertexCount() const noexcept { return m_vertexCount; }
    std::size_t triangleCount() const noexcept { return m_indexCount / 3; }

private:
    Functions* m_gl = nullptr;
    GlVertexArray m_vertexArray;
    GlBuffer m_vertices;
    GlBuffer m_indices;
    std::size_t m_vertexCount = 0;
    std::size_t m_indexCount = 0;
};

} // namespace morvex::gl
