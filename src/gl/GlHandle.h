/*
 * Wraps OpenGL object names in move-only owners. A Traits type supplies how to make and delete one
 * kind of object, and GlHandle keeps the name together with the function table that will delete
 * it. create asks Traits for a new name, adopt takes one made elsewhere, and every path that gives
 * a name up goes through reset.
 */
#pragma once

// Move-only owners of OpenGL object names. An owner deletes its object when it is reset,
// reassigned or destroyed; the context that made the object must be current then.

#include <QOpenGLFunctions_3_3_Core>

#include <utility>

namespace morvex::gl {

using Functions = QOpenGLFunctions_3_3_Core;

template <typename Traits>
class GlHandle {
public:
    // An empty handle owns nothing, so resetting or destroying it makes no GL call.
    GlHandle() = default;

    // Makes a new object of this kind.
    static GlHandle create(Functions& gl) { return GlHandle(gl, Traits::create(gl)); }
    // Takes ownership of an object already made (shaders and programs come from glCreate*).
    static GlHandle adopt(Functions& gl, GLuint id) { return GlHandle(gl, id); }

    ~GlHandle() { reset(); }

    GlHandle(const GlHandle&) = delete;
    GlHandle& operator=(const GlHandle&) = delete;

    // The source is left empty, so a given name is deleted by one handle only.
    GlHandle(GlHandle&& other) noexcept
        : m_gl(std::exchange(other.m_gl, nullptr)), m_id(std::exchange(other.m_id, 0))
    {
    }
    GlHandle& operator=(GlHandle&& other) noexcept
    {
        // Without this guard a self-move would delete the object in reset and then take back an id
        // of 0.
        if (this != &other) {
            reset();
            m_gl = std::exchange(other.m_gl, nullptr);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }

    GLuint id() const noexcept { return m_id; }
    explicit operator bool() const noexcept { return m_id != 0; }

    void reset() noexcept
    {
        // A null table (a default-made or moved-from handle) or an id of 0 leaves nothing to
        // delete.
        if (m_id != 0 && m_gl)
            Traits::destroy(*m_gl, m_id);
        m_id = 0;
        m_gl = nullptr;
    }

private:
    GlHandle(Functions& gl, GLuint id) : m_gl(&gl), m_id(id) {}

    Functions* m_gl = nullptr;
    GLuint m_id = 0;
};

struct BufferTraits {
    static GLuint create(Functions& gl)
    {
        GLuint id = 0;
        gl.glGenBuffers(1, &id);
        return id;
    }
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteBuffers(1, &id); }
};

struct VertexArrayTraits {
    static GLuint create(Functions& gl)
    {
        GLuint id = 0;
        gl.glGenVertexArrays(1, &id);
        return id;
    }
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteVertexArrays(1, &id); }
};

struct FramebufferTraits {
    static GLuint create(Functions& gl)
    {
        GLuint id = 0;
        gl.glGenFramebuffers(1, &id);
        return id;
    }
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteFramebuffers(1, &id); }
};

struct RenderbufferTraits {
    static GLuint create(Functions& gl)
    {
        GLuint id = 0;
        gl.glGenRenderbuffers(1, &id);
        return id;
    }
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteRenderbuffers(1, &id); }
};

struct TextureTraits {
    static GLuint create(Functions& gl)
    {
        GLuint id = 0;
        gl.glGenTextures(1, &id);
        return id;
    }
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteTextures(1, &id); }
};

struct ShaderTraits {
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteShader(id); }
};

struct ProgramTraits {
    static void destroy(Functions& gl, GLuint id) { gl.glDeleteProgram(id); }
};

using GlBuffer = GlHandle<BufferTraits>;
using GlVertexArray = GlHandle<VertexArrayTraits>;
using GlFramebuffer = GlHandle<FramebufferTraits>;
using GlRenderbuffer = GlHandle<RenderbufferTraits>;
using GlTexture = GlHandle<TextureTraits>;
using GlShader = GlHandle<ShaderTraits>;
using GlProgram = GlHandle<ProgramTraits>;

} // namespace morvex::gl
