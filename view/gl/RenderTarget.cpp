/*
 * Owns the offscreen framebuffers. The constructor fixes the sample count. bindForDrawing rebuilds
 * the buffers when the size changes, falls back from multisampling to one sample, and throws when
 * neither works. readInto resolves a region and reads it back into a QImage. With more than one
 * sample, drawing goes to the multisampled framebuffer, which also holds the depth buffer, and the
 * single-sample one only receives resolved colour; with one sample, the single-sample framebuffer
 * holds both.
 */
#include "RenderTarget.h"

#include "GlErrors.h"

#include <algorithm>
#include <string>

namespace morvex::gl {

RenderTarget::RenderTarget(Functions& gl, int wantedSamples) : m_gl(&gl)
{
    GLint maxSamples = 0;
    gl.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped to [1, GL_MAX_SAMPLES]: asking for 8 where the maximum is 4 gives 4, and 0 or a
    // negative request gives 1.
    m_samples = std::max(1, std::min(wantedSamples, static_cast<int>(maxSamples)));
}

bool RenderTarget::build(int samples)
{
    Functions& gl = *m_gl;
    // The size is read before reset, which clears only the GL objects, so every old object goes
    // before new ones are made.
    const int w = m_size.width();
    const int h = m_size.height();
    reset();

    m_resolved = GlFramebuffer::create(gl);
    m_resolvedColor = GlRenderbuffer::create(gl);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_resolvedColor.id());
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_resolved.id());
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolvedColor.id());

    m_depth = GlRenderbuffer::create(gl);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_depth.id());
    if (samples > 1) {
        // The resolve target holds colour only; depth lives with the samples.
        const bool resolvedComplete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // m_depth is still bound, so it gets storage with the same sample count as the
        // multisampled colour; a framebuffer's attachments must share one count.
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        m_multisampledColor = GlRenderbuffer::create(gl);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_multisampledColor.id());
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        m_multisampled = GlFramebuffer::create(gl);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_multisampled.id());
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     m_multisampledColor.id());
        // The resolve framebuffer's completeness was checked while it was still bound, before the
        // multisampled one took its place.
        if (!resolvedComplete) {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    } else {
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    }
    // Attaches depth to whichever framebuffer is bound: the multisampled one after the first
    // branch, the resolve one otherwise.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth.id());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A GL error raised during the build also counts as failure; bindForDrawing drains older
    // errors first so they are not counted here.
    return complete && gl.glGetError() == GL_NO_ERROR;
}

void RenderTarget::bindForDrawing(QSize size)
{
    if (size != m_size || !m_resolved) {
        m_size = size;
        // Empties the error queue so that build's final glGetError sees only its own errors.
        while (m_gl->glGetError() != GL_NO_ERROR) {
        }
        if (!build(m_samples)) {
            // A multisampled failure is retried once with one sample, which is then kept for later
            // sizes. A one-sample failure, or a failed retry, leaves no objects and throws.
            if (m_samples > 1 && build(1)) {
                m_samples = 1;
            } else {
                reset();
                throw OpenGLUnavailableError("make framebuffer: no complete " + std::to_string(size.width()) + " x " +
                                             std::to_string(size.height()) + " framebuffer with depth");
            }
        }
    }
    // The multisampled framebuffer is used whenever it exists, because the depth buffer lives
    // there.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_multisampled ? m_multisampled.id() : m_resolved.id());
    m_gl->glViewport(0, 0, m_size.width(), m_size.height());
}

void RenderTarget::readInto(QImage& image, QRect region)
{
    Functions& gl = *m_gl;
    // A mismatched image is replaced and the region widened to the whole frame, since the new
    // image holds no earlier pixels.
    if (image.size() != m_size || image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
        region = QRect(QPoint(0, 0), m_size);
    }
    // Clipped to the frame; a region wholly outside it leaves image untouched.
    region &= QRect(QPoint(0, 0), m_size);
    if (region.isEmpty())
        return;
    // The frame was drawn upside down, so GL's row y is the image's row y.
    const int x0 = region.x(), y0 = region.y(), x1 = region.right() + 1, y1 = region.bottom() + 1;
    if (m_multisampled) {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_multisampled.id());
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolved.id());
        // Resolves just the region, at the same coordinates, into the single-sample framebuffer.
        gl.glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolved.id());
    // BGRA read as 8_8_8_8_REV packs each pixel as 0xAARRGGBB in a native 32-bit word: the
    // layout of ARGB32_Premultiplied, so the pixels land in the image as they are.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // ROW_LENGTH, counted in pixels, makes the read step by the image's own stride, so rows land
    // at their image positions; an image with 400-byte lines gives 100.
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
    // Points at the region's top-left pixel, at 4 bytes per pixel.
    uchar* first = image.bits() + static_cast<qsizetype>(y0) * image.bytesPerLine() + x0 * 4;
    gl.glReadPixels(x0, y0, region.width(), region.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, first);
    // Set back to 0 so later reads in this context use tightly packed rows.
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::reset() noexcept
{
    // Drops every buffer; all handles are empty afterwards, so the next bindForDrawing rebuilds.
    m_resolvedColor.reset();
    m_resolved.reset();
    m_depth.reset();
    m_multisampledColor.reset();
    m_multisampled.reset();
}

} // namespace morvex::gl
