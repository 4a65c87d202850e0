#pragma once

// Shows a view's frame inside someone else's render pass (Qt Quick's), with their context and
// their framebuffer bound: a rectangle placed by their matrices, clipped as they clip, blended
// only when the frame or its opacity lets the scene through. Where the frame lands one texel to
// one pixel of that framebuffer, a multisampled frame is shown straight from its samples,
// averaged as it is drawn, so that it never needs resolving into a texture of its own; anywhere
// else (a scaled or turned item, a layer of another size) the resolved frame is drawn filtered.

#include "gl/GlHandle.h"
#include "gl/ShaderProgram.h"

#include <QMatrix4x4>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QSizeF>
#include <QVector4D>

#include <functional>
#include <map>
#include <optional>

namespace morvex::gl {

class FramePresenter {
public:
    // The frame to show.
    struct Frame {
        QSize size;               // texels
        GLuint multisampled = 0;  // its unresolved samples (GL_TEXTURE_2D_MULTISAMPLE); 0: none
        int samples = 1;          // of multisampled
        // The resolved frame (GL_TEXTURE_2D), resolving it first when need be; asked for only
        // when the samples cannot be shown as they are. May bind other framebuffers.
        std::function<GLuint()> resolved;
        bool opaque = true;       // every pixel covers what is behind
        // Where (texels, top row first) the frame may differ from a flat background, which
        // covers the rest (premultiplied): those pixels are filled rather than fetched.
        QRegion content;
        QVector4D background;
    };
    // Where and how: the scene's placement of the item, and its clip.
    struct Placement {
        QMatrix4x4 itemToClip; // projection times the item's matrix
        QSizeF itemSize;       // in the item's units
        float opacity = 1.0f;
        bool depthTest = false; // against what the scene drew before, depth less than it
        std::optional<QRect> scissor; // framebuffer pixels, bottom-left origin
        std::optional<int> stencil;   // draw where the stencil equals this
    };
    enum class Path { None, Samples, Exact, Filtered };

    // Builds the shaders with the current context. Throws ShaderError.
    explicit FramePresenter(Functions& gl);
    // Builds the program that averages this many samples, if not built yet (draw builds it
    // otherwise). Throws ShaderError.
    void prepare(int samples);

    // Draws frame with the current context into the framebuffer bound, whose viewport is
    // set. Leaves blending, depth, stencil, scissor and culling as it needed them; binds back
    // the framebuffers, vertex array and texture unit it found.
    void draw(const Frame& frame, const Placement& placement);
    // How the last draw showed its frame.
    Path lastPath() const noexcept { return m_lastPath; }

    // Where (framebuffer pixels) the item's top-left lands when itemToClip maps the item's
    // itemSize onto exactly texels pixels of viewport, unscaled, unturned and on whole pixels
    // (either way up); nothing otherwise.
    static std::optional<QPoint> pixelAligned(const QMatrix4x4& itemToClip, QRect viewport, QSizeF itemSize,
                                              QSize texels);

private:
    Functions* m_gl;
    struct Uniforms {
        GLint itemToClip = -1, itemSize = -1, opacity = -1, rect = -1, frame = -1, exact = -1, colour = -1;
        GLint origin = -1, step = -1; // of the programs that average samples
    };
    struct Program {
        ShaderProgram program;
        Uniforms uniforms;
    };
    static Program link(Functions& gl, const QString& fragment, const QByteArray& defines);
    // Binds program and sets what every program takes.
    void use(const Program& program, const Placement& placement);
    // Draws the parts (texels) of a frame of frameSize with the program in use, up to
    // kMostParts rectangles a draw.
    static constexpr int kMostParts = 32;
    void drawParts(const Program& program, const QRegion& parts, QSize frameSize, QSizeF itemSize);

    Program m_filtered;
    Program m_flat;
    std::map<int, Program> m_samples; // by samples per pixel
    GlVertexArray m_vertexArray;
    Path m_lastPath = Path::None;
};

} // namespace morvex::gl
