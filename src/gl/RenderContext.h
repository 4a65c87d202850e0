#pragma once

// What every renderer of a thread shares: one OpenGL 3.3 core context on an offscreen surface,
// the shader programs, the glyph meshes on the GPU and the framebuffers (renderers of one size
// draw one after the other into the same one, each reading back into its own image). The views
// draw on the process's render thread (RenderThread), so they all share its context; a renderer
// made on the application's thread (a test, a benchmark) shares that thread's. A context that
// someone else made and keeps current while we draw (Qt Quick's, on its render thread) is
// adopted: the shaders and meshes are made in it, and freed just before it is destroyed.
// Renderers hold it through a shared_ptr from acquire(); it goes when the last one does, or,
// with every GL object freed first, when the application object is destroyed.

#include "gl/GlHandle.h"
#include "gl/GpuMeshCache.h"
#include "gl/ShaderProgram.h"

#include <QMetaObject>
#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;

namespace morvex::gl {

class RenderTarget;

class RenderContext {
public:
    // Set (to anything) in the environment, it makes every renderer fail as if the machine
    // had no OpenGL: for checking the view's fallback.
    static constexpr const char* kDisableVariable = "MORVEX_NO_OPENGL";

    struct TextUniforms {
        GLint modelView = -1, projection = -1, normalMatrix = -1;
        GLint color = -1, lightPosition = -1, lighting = -1, ambient = -1, specular = -1, shininess = -1;
    };

    // This thread's context: on the application's thread made on first use; on another thread
    // the one start() made there. Throws OpenGLUnavailableError when OpenGL 3.3 core cannot be
    // had (or this thread has no context), ShaderError when a shader does not build.
    static std::shared_ptr<RenderContext> acquire();
    // Makes the context of a thread that is not the application's, on that thread, with a
    // surface that the application's thread made and keeps until the context ended (platforms
    // make surfaces only there; see makeSurface()). acquire() on this thread returns it from then
    // on. The thread must end it (release()) before the application object is destroyed.
    static std::shared_ptr<RenderContext> start(QOffscreenSurface& surface);
    // An offscreen surface for start(), made on the application's thread.
    static std::unique_ptr<QOffscreenSurface> makeSurface();
    // Whether this thread has a live context now (for checking that it goes with the last view).
    static bool exists();
    // The context current on this thread, made by someone else, who makes it current whenever
    // a renderer of it draws or is destroyed: one RenderContext per such context, shared by
    // every renderer drawing with it. Throws OpenGLUnavailableError when no context is current
    // or it is not desktop OpenGL 3.3 or later (either profile), ShaderError when a shader
    // does not build.
    static std::shared_ptr<RenderContext> adoptCurrent();

    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // False once the application's teardown ended the context (or an adopted one was destroyed).
    bool alive() const noexcept { return m_gl != nullptr; }
    // Throws OpenGLUnavailableError when the context cannot be made current or has ended. An
    // adopted context is never made current here: it must be current already.
    void makeCurrent();
    // Whether the context is current on this thread.
    bool isCurrent() const noexcept;
    Functions& gl() { return *m_gl; }

    const ShaderProgram& textProgram() const { return *m_textProgram; }
    const TextUniforms& textUniforms() const { return m_textUniforms; }
    const ShaderProgram& pictureProgram() const { return *m_pictureProgram; }
    GLint pictureRectUniform() const { return m_pictureRect; }
    GpuMeshCache& meshes() { return *m_meshes; }

    // A framebuffer of `size` device pixels for wantedSamples, shared by everyone asking for the
    // same; made when none is held. Its contents belong to whoever drew last. Current context only.
    std::shared_ptr<RenderTarget> target(QSize size, int wantedSamples);
    // The samples a framebuffer made for wantedSamples gets here. Throws OpenGLUnavailableError
    // when no framebuffer works at all.
    int samplesFor(int wantedSamples);

    // Called with the context current just before it ends under the application's teardown:
    // the listener frees its own GL objects then, and must not use the context again.
    int addReleaseListener(std::function<void()> listener);
    void removeReleaseListener(int id) noexcept;
    // Frees every GL object (the listeners' first) and ends the context. On its own thread.
    void release() noexcept;

private:
    RenderContext(QOffscreenSurface& surface, std::unique_ptr<QOffscreenSurface> owned);
    explicit RenderContext(QOpenGLContext& adopted);
    // Makes the shaders and the mesh cache with the context current.
    void makeShared(Functions& gl);
    static void releaseAtApplicationEnd();

    std::unique_ptr<QOffscreenSurface> m_ownSurface; // outlives the context; null when lent
    QOffscreenSurface* m_surface = nullptr;
    bool m_ownsPostRoutine = false;                  // made on the application's thread
    std::unique_ptr<QOpenGLContext> m_context;       // null when adopted
    QOpenGLContext* m_adopted = nullptr;             // someone else's, while it lives
    QMetaObject::Connection m_adoptedEnds;
    Functions* m_gl = nullptr;
    std::unique_ptr<ShaderProgram> m_textProgram;
    TextUniforms m_textUniforms;
    std::unique_ptr<ShaderProgram> m_pictureProgram;
    GLint m_pictureRect = -1;
    std::unique_ptr<GpuMeshCache> m_meshes;
    std::map<std::tuple<int, int, int>, std::weak_ptr<RenderTarget>> m_targets;
    std::map<int, int> m_samples; // wanted -> had
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListener = 1;
};

} // namespace morvex::gl
