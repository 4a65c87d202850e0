#pragma once

#include "gl/GlHandle.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace morvex::gl {

// What framebuffers may be made: the implementation's largest renderbuffer and viewport, its
// most samples, and a memory budget for colour and depth together. Plain arithmetic, so the
// choices can be checked without a context.
struct FramebufferLimits {
    // Enough for a 4x multisampled 3840 x 2160 frame, or 8192 x 8192 single sampled; beyond
    // that a software rasterizer takes seconds per frame and gigabytes of memory.
    static constexpr std::int64_t kDefaultBudgetBytes = std::int64_t{512} << 20;

    int maxWidth = 0;  // GL_MAX_RENDERBUFFER_SIZE and GL_MAX_VIEWPORT_DIMS, the smaller
    int maxHeight = 0;
    int maxSamples = 1;
    std::int64_t budgetBytes = kDefaultBudgetBytes;

    // The limits of the current context.
    static FramebufferLimits query(Functions& gl);

    // Bytes of colour and depth that a frame of this size needs at this many samples,
    // the single-sample resolve target included.
    static std::int64_t bytesFor(QSize size, int samples) noexcept;
    // Samples for a frame of this size: wanted (capped by maxSamples), halved until the
    // buffers fit the budget. 0 when the size is empty, beyond the largest dimensions, or
    // over the budget even single sampled.
    int samplesFor(QSize size, int wanted) const noexcept;
    // The largest size, at most size in each direction and of about its shape, that fits
    // single sampled (empty when size is empty).
    QSize clamped(QSize size) const noexcept;
};

// Where frames are drawn: a multisampled framebuffer (colour + depth) resolved into a
// single-sample one that is read back, or, when multisampling is unavailable or the frame is
// too large for it, the single-sample framebuffer alone with its own depth buffer. The
// single-sample colour is a renderbuffer to read back from, or a texture that stays on the GPU
// for someone else to draw (a scene graph).
class RenderTarget {
public:
    enum class Colour { Renderbuffer, Texture };

    RenderTarget() = default;
    // wantedSamples is capped by GL_MAX_SAMPLES; 1 or less means no multisampling.
    RenderTarget(Functions& gl, int wantedSamples, Colour colour = Colour::Renderbuffer);
    // The same with given limits, for sizes and budgets the machine at hand would not show.
    RenderTarget(Functions& gl, int wantedSamples, const FramebufferLimits& limits,
                 Colour colour = Colour::Renderbuffer);

    // Makes the buffers size device pixels (only when the size changed, or the last attempt
    // failed) and binds the framebuffer to draw into. Throws FramebufferSizeError when the
    // size is beyond the limits or the driver refuses the buffers; nothing stays bound then,
    // and a later call with a size that fits works as if the failure had not happened.
    void bindForDrawing(QSize size);
    // Resolves the samples and reads the frame into image, top row first, as
    // ARGB32_Premultiplied. The frame must have been drawn upside down (bottom row first in
    // GL's order) so that no flip is needed here.
    // Only the pixels inside region are resolved and read; the rest of image is left as
    // it is, so it must hold the previous frame (image is reallocated, and read whole, when
    // its size or format does not match).
    void readInto(QImage& image, QRect region);
    // Resolves the samples inside region and binds the single-sample framebuffer for reading
    // (GL_READ_FRAMEBUFFER), for a read the caller makes itself. False when there are no buffers.
    bool bindForReading(QRect region);
    // Resolves the samples inside region into the single-sample colour and leaves the default
    // framebuffer bound: for a Texture target, whose texture then holds the frame.
    void resolve(QRect region);
    // The texture holding the resolved frame (RGBA8, premultiplied, top row first as drawn by
    // the text renderer); 0 for a Renderbuffer target or before the buffers are made.
    GLuint texture() const noexcept { return m_resolvedTexture.id(); }
    // The multisampled colour as a texture (GL_TEXTURE_2D_MULTISAMPLE, samples() per pixel, rows
    // as texture() has them), not resolved; 0 when the samples are in a renderbuffer (a
    // Renderbuffer target, a driver that refused the texture) or there is one sample.
    GLuint multisampledTexture() const noexcept { return m_multisampledTexture.id(); }
    QSize size() const noexcept { return m_size; }

    // Samples of the framebuffer as last made (before that, the most it will try).
    int samples() const noexcept { return m_samples; }
    const FramebufferLimits& limits() const noexcept { return m_limits; }
    void reset() noexcept;

private:
    // samplesInTexture: the multisampled colour as a texture rather than a renderbuffer.
    bool build(QSize size, int samples, bool samplesInTexture);

    Functions* m_gl = nullptr;
    FramebufferLimits m_limits;
    Colour m_colour = Colour::Renderbuffer;
    int m_wantedSamples = 1;
    int m_samples = 1;
    QSize m_size; // of the buffers that exist; empty when there are none
    GlFramebuffer m_multisampled;
    GlRenderbuffer m_multisampledColor;
    GlTexture m_multisampledTexture;
    GlRenderbuffer m_depth;
    GlFramebuffer m_resolved;
    GlRenderbuffer m_resolvedColor;
    GlTexture m_resolvedTexture;
};

} // namespace morvex::gl
