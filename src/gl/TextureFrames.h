#pragma once

// A view's frames drawn with an OpenGL context that someone else made and keeps current (Qt
// Quick's, on its render thread), into a texture that never leaves the GPU: the caller's scene
// graph draws that texture where the view is. Plain frame data in, a texture name out. Nothing
// is read back and no pixels are uploaded; the GPU gets the glyph meshes (once each, shared by
// every view drawing with the context) and the placements' offsets when they change.

#include "gl/FrameRequest.h"
#include "gl/GlHandle.h"

#include <QSize>

#include <memory>

namespace morvex::gl {

class TextRenderer;

class TextureFrames {
public:
    struct Texture {
        GLuint id = 0; // 0: none
        QSize size;    // device pixels
    };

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
    Texture draw(const FrameRequest& request);

private:
    std::unique_ptr<TextRenderer> m_renderer;
    int m_samples = 0; // what m_renderer was made for
};

} // namespace morvex::gl
