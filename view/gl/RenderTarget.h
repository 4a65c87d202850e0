#pragma once

#include "GlHandle.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace morvex::gl {

// Where frames are drawn: a multisampled framebuffer (colour + depth) resolved into a
// single-sample one that is read back, or, when multisampling is unavailable, the
// single-sample framebuffer alone with its own depth buffer.
class RenderTarget {
public:
    RenderTarget() = default;
    // wantedSamples is capped by GL_MAX_SAMPLES; 1 or less means no multisampling.
    RenderTarget(Functions& gl, int wantedSamples);

    // Makes the buffers size device pixels (only when the size changed) and binds the
    // framebuffer to draw into. Throws OpenGLUnavailableError when no framebuffer works.
    void bindForDrawing(QSize size);
    // Resolves the samples and reads the frame into image, top row first, as
    // ARGB32_Premultiplied. The frame must have been drawn upside down (bottom row first in
    // GL's order) so that no flip is needed here.
    // Only the pixels inside region are resolved and read; the rest of image is left as
    // it is, so it must hold the previous frame (image is reallocated, and read whole, when
    // its size or format does not match).
    void readInto(QImage& image, QRect region);

    int samples() const noexcept { return m_samples; }
    void reset() noexcept;

private:
    bool build(int samples);

    Functions* m_gl = nullptr;
    int m_samples = 1;
    QSize m_size;
    GlFramebuffer m_multisampled;
    GlRenderbuffer m_multisampledColor;
    GlRenderbuffer m_depth;
    GlFramebuffer m_resolved;
    GlRenderbuffer m_resolvedColor;
};

} // namespace morvex::gl
