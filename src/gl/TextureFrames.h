#pragma once

// A view's frames drawn with an OpenGL context that someone else made and keeps current (Qt
// Quick's, on its render thread), into a texture that never leaves the GPU: the caller's scene
// graph draws that texture where the view is. Plain frame data in, a texture name out. Nothing
// is read back and no pixels are uploaded; the GPU gets the glyph meshes (once each, shared by
// every view drawing with the context) and the placements' offsets when they change.

#include "gl/FramePresenter.h"
#include "gl/FrameRequest.h"
#include "gl/GlHandle.h"

#include <QRect>
#include <QRegion>
#include <QSize>
#include <QVector4D>

#include <memory>

namespace morvex::gl {

class TextRenderer;

class TextureFrames {
public:
    struct Texture {
        GLuint id = 0; // 0: none (or not resolved yet)
        QSize size;    // device pixels
        GLuint multisampled = 0; // the frame's samples, when left unresolved in a texture
        int samples = 1;         // of multisampled
        QRegion content;         // where it may differ from background (TextRenderer::Textures)
        QVector4D background;
    };
    // What draw does with a multisampled frame: resolve it into the texture id names, or leave
    // the samples in their own texture, where the driver has them in one, for present() to
    // average as it shows them (present() resolves them then only if it must).
    enum class Samples { Resolve, Keep };

    TextureFrames();
    // The context drawn with must be current, or already destroyed (its objects went with it).
    ~TextureFrames();
    TextureFrames(const TextureFrames&) = delete;
    TextureFrames& operator=(const TextureFrames&) = delete;

    // Draws the frame with the current context. Throws OpenGLUnavailableError when that context
    // cannot draw the text (none, OpenGL ES, older than 3.3; the message says which),
    // FramebufferSizeError when this size cannot be drawn (a smaller one may). The texture
    // stays valid until the next call or the destructor; the framebuffer bound afterwards is
    // the default one.
    Texture draw(const FrameRequest& request, Samples samples = Samples::Resolve);
    // Shows the frame drawn last in the framebuffer bound, placed and clipped by placement
    // (FramePresenter), with the same context current. opaque: the frame has no transparent
    // pixels. Throws ShaderError when its shaders do not build.
    void present(const FramePresenter::Placement& placement, bool opaque);
    // How present() showed the frame last.
    FramePresenter::Path lastPresentPath() const noexcept;

private:
    std::unique_ptr<TextRenderer> m_renderer;
    int m_samples = 0; // what m_renderer was made for
    Texture m_drawn;   // the frame drawn last
    std::unique_ptr<FramePresenter> m_presenter;
};

} // namespace morvex::gl
