/*
 * Builds framebuffers sized in device pixels, bounded by the driver's limits and a byte budget,
 * and resolves and reads them back. FramebufferLimits queries the GL maxima and derives bytes, a
 * sample count and the largest size that fits. RenderTarget::bindForDrawing rebuilds the
 * attachments through build() whenever the size changes, trying fewer samples or another colour
 * storage when the driver refuses, then binds the multisampled framebuffer if there is one.
 * bindForReading blits the samples into m_resolved; readInto then copies the pixels into a QImage,
 * and resolve() leaves them there for a texture.
 */
#include "gl/RenderTarget.h"

#include "gl/GlErrors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvex::gl {
namespace {

// Per-pixel figures for the byte budget.
constexpr std::int64_t kColorBytes = 4; // RGBA8
constexpr std::int64_t kDepthBytes = 4; // DEPTH_COMPONENT24, padded

std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// Errors left by earlier calls would be taken for ours. A lost context may report an error on
// every call, so this gives up after a few.
void clearErrors(Functions& gl)
{
    for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

FramebufferLimits FramebufferLimits::query(Functions& gl)
{
    GLint renderbuffer = 0, samples = 0;
    GLint viewport[2] = {0, 0};
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    gl.glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    gl.glGetIntegerv(GL_MAX_SAMPLES, &samples);
    FramebufferLimits limits;
    // Each side takes the smaller of the renderbuffer limit and the viewport limit, as the frame
    // is drawn with a full-size viewport.
    limits.maxWidth = std::min(renderbuffer, viewport[0]);
    limits.maxHeight = std::min(renderbuffer, viewport[1]);
    // At least 1, so a driver reporting 0 still allows single-sampled frames.
    limits.maxSamples = std::max(1, static_cast<int>(samples));
    return limits;
}

std::int64_t FramebufferLimits::bytesFor(QSize size, int samples) noexcept
{
    // Negative sides count as 0; 64-bit, as 50,000 x 50,000 is 2.5 billion pixels.
    const std::int64_t pixels = std::int64_t{std::max(size.width(), 0)} * std::max(size.height(), 0);
    if (samples <= 1)
        return pixels * (kColorBytes + kDepthBytes);
    // Every sample holds colour and depth, plus one single-sampled resolve colour: 1000 x 1000 at
    // 4 samples is 36,000,000 bytes, single-sampled 8,000,000.
    return pixels * (samples * (kColorBytes + kDepthBytes) + kColorBytes);
}

int FramebufferLimits::samplesFor(QSize size, int wanted) const noexcept
{
    if (size.isEmpty() || size.width() > maxWidth || size.height() > maxHeight)
        return 0;
    // Halving goes 8, 4, 2, 1; 0 comes only when even one sample exceeds the budget.
    int samples = std::clamp(wanted, 1, std::max(maxSamples, 1));
    while (samples > 1 && bytesFor(size, samples) > budgetBytes)
        samples /= 2;
    return bytesFor(size, samples) <= budgetBytes ? samples : 0;
}

QSize FramebufferLimits::clamped(QSize size) const noexcept
{
    if (size.isEmpty() || maxWidth <= 0 || maxHeight <= 0)
        return {};
    int w = std::min(size.width(), maxWidth);
    int h = std::min(size.height(), maxHeight);
    // With a budget of 16,000,000 bytes, 4000 x 2000 costs 64,000,000, so scale is 0.5 and gives
    // 2000 x 1000.
    if (bytesFor({w, h}, 1) > budgetBytes) {
        // Shrink both ways alike, then step down whatever rounding left over the budget.
        const double scale = std::sqrt(static_cast<double>(budgetBytes) / static_cast<double>(bytesFor({w, h}, 1)));
        w = std::max(1, static_cast<int>(w * scale));
        h = std::max(1, static_cast<int>(h * scale));
        // The larger side loses a pixel at a time; the rounded-down size usually fits already.
        while (bytesFor({w, h}, 1) > budgetBytes && (w > 1 || h > 1)) {
            if (w >= h)
                --w;
            else
                --h;
        }
        // Even 1 x 1 does not fit, so no size does.
        if (bytesFor({w, h}, 1) > budgetBytes)
            return {};
    }
    return {w, h};
}

RenderTarget::RenderTarget(Functions& gl, int wantedSamples, Colour colour)
    : RenderTarget(gl, wantedSamples, FramebufferLimits::query(gl), colour)
{
}

RenderTarget::RenderTarget(Functions& gl, int wantedSamples, const FramebufferLimits& limits, Colour colour)
    : m_gl(&gl), m_limits(limits), m_colour(colour)
{
    // A 16 wanted on a driver allowing 8 becomes 8; m_samples starts equal to it until a build
    // says otherwise.
    m_wantedSamples = std::clamp(wantedSamples, 1, std::max(m_limits.maxSamples, 1));
    m_samples = m_wantedSamples;
}

bool RenderTarget::build(QSize size, int samples, bool samplesInTexture)
{
    Functions& gl = *m_gl;
    const int w = size.width();
    const int h = size.height();
    // Drops earlier attachments; a failed build leaves its own, which the next build or reset()
    // frees.
    reset();

    m_resolved = GlFramebuffer::create(gl);
    if (m_colour == Colour::Texture) {
        // Storage without pixels: the one time this texture's memory is specified.
        m_resolvedTexture = GlTexture::create(gl);
        gl.glBindTexture(GL_TEXTURE_2D, m_resolvedTexture.id());
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // nullptr allocates the storage without uploading pixels.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_resolved.id());
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolvedTexture.id(), 0);
    } else {
        m_resolvedColor = GlRenderbuffer::create(gl);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_resolvedColor.id());
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_resolved.id());
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolvedColor.id());
    }

    m_depth = GlRenderbuffer::create(gl);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_depth.id());
    if (samples > 1) {
        // The resolve target holds colour only; depth lives with the samples.
        const bool resolvedComplete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The depth renderbuffer bound above gets the same sample count as the colour.
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        m_multisampled = GlFramebuffer::create(gl);
        if (samplesInTexture) {
            // Fixed sample locations: a framebuffer that mixes a multisampled texture with a
            // multisampled renderbuffer is complete only with them.
            m_multisampledTexture = GlTexture::create(gl);
            gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, m_multisampledTexture.id());
            gl.glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, w, h, GL_TRUE);
            gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, m_multisampled.id());
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                      m_multisampledTexture.id(), 0);
        } else {
            m_multisampledColor = GlRenderbuffer::create(gl);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, m_multisampledColor.id());
            gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, m_multisampled.id());
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                         m_multisampledColor.id());
        }
        // The multisampled objects made above stay until the next reset().
        if (!resolvedComplete) {
            gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    } else {
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    }
    // Attaches to whichever framebuffer is bound: m_multisampled with samples, m_resolved without.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth.id());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A pending GL error, such as refused storage, also counts as failure.
    return complete && gl.glGetError() == GL_NO_ERROR;
}

void RenderTarget::bindForDrawing(QSize size)
{
    Functions& gl = *m_gl;
    // The same size only rebinds; a new size, or nothing built, rebuilds.
    if (size != m_size || !m_resolved) {
        reset();
        // Errors are cleared so build()'s final glGetError reports only its own.
        clearErrors(gl);
        const int samples = m_limits.samplesFor(size, m_wantedSamples);
        if (samples == 0) {
            // budgetBytes >> 20 divides by 1,048,576, rounding down.
            throw FramebufferSizeError(
                FramebufferSizeError::Reason::TooLarge, size.width(), size.height(),
                "make framebuffer: " + sizeText(size) + " pixels is too large; OpenGL here takes at most " +
                    sizeText({m_limits.maxWidth, m_limits.maxHeight}) + ", within " +
                    std::to_string(m_limits.budgetBytes >> 20) + " MB for colour and depth (" +
                    sizeText(m_limits.clamped(size)) + " would fit)");
        }
        // Multisampling is tried again at each new size: a refusal at one size says nothing
        // about the next.
        // A texture target tries its samples in a texture first, then in a renderbuffer, as a
        // driver may take more samples in one than in the other (GL_MAX_COLOR_TEXTURE_SAMPLES).
        int built = 0;
        // Wanting 4 samples with texture colour: 4 in a texture, then 4 in a renderbuffer, then 1;
        // counts in between are not tried.
        if (samples > 1 && m_colour == Colour::Texture) {
            built = build(size, samples, true) ? samples : 0;
            // The failed try's errors would otherwise fail the next build.
            if (built == 0)
                clearErrors(gl);
        }
        if (built == 0)
            built = build(size, samples, false) ? samples : 0;
        if (built == 0 && samples > 1)
            built = build(size, 1, false) ? 1 : 0;
        if (built == 0) {
            reset();
            clearErrors(gl);
            throw FramebufferSizeError(FramebufferSizeError::Reason::Refused, size.width(), size.height(),
                                       "make framebuffer: the driver refused a complete " + sizeText(size) +
                                           " framebuffer with depth");
        }
        // Set only on success: after a throw m_size stays empty, so the next call rebuilds.
        m_size = size;
        m_samples = built;
    }
    // Drawing goes into the samples when there are any; bindForReading resolves them later.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_multisampled ? m_multisampled.id() : m_resolved.id());
    gl.glViewport(0, 0, m_size.width(), m_size.height());
}

void RenderTarget::readInto(QImage& image, QRect region)
{
    if (!m_resolved)
        return;
    Functions& gl = *m_gl;
    // A new image has no earlier pixels, so the whole frame is read into it.
    if (image.size() != m_size || image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
        region = QRect(QPoint(0, 0), m_size);
    }
    // A region of (-10, 0, 50, 50) on a 40 x 40 frame becomes (0, 0, 40, 40).
    region &= QRect(QPoint(0, 0), m_size);
    if (region.isEmpty() || image.isNull())
        return;
    // The frame was drawn upside down, so GL's row y is the image's row y.
    bindForReading(region);
    // BGRA read as 8_8_8_8_REV packs each pixel as 0xAARRGGBB in a native 32-bit word: the
    // layout of ARGB32_Premultiplied, so the pixels land in the image as they are.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Row length is the image's stride in pixels, so each GL row starts at the image's next line;
    // first places the region's corner.
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
    uchar* first = image.bits() + static_cast<qsizetype>(region.y()) * image.bytesPerLine() + region.x() * 4;
    gl.glReadPixels(region.x(), region.y(), region.width(), region.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    first);
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderTarget::bindForReading(QRect region)
{
    if (!m_resolved)
        return false;
    Functions& gl = *m_gl;
    region &= QRect(QPoint(0, 0), m_size);
    // QRect's right() and bottom() are inclusive: x 10, width 5 gives right 14, and the blit's
    // exclusive end is 15.
    const int x0 = region.x(), y0 = region.y(), x1 = region.right() + 1, y1 = region.bottom() + 1;
    // Only the region is resolved; the rest of m_resolved keeps what it held before.
    if (m_multisampled && !region.isEmpty()) {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_multisampled.id());
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolved.id());
        // Equal source and destination rectangles, as a multisample resolve needs.
        gl.glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolved.id());
    // True even for an empty region: the resolved framebuffer is still bound for reading.
    return true;
}

void RenderTarget::resolve(QRect region)
{
    bindForReading(region);
    // Unbinding GL_FRAMEBUFFER clears the read and draw bindings; the resolved pixels stay in
    // m_resolved's colour attachment.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::reset() noexcept
{
    m_resolvedTexture.reset();
    m_resolvedColor.reset();
    m_resolved.reset();
    m_depth.reset();
    m_multisampledColor.reset();
    m_multisampledTexture.reset();
    m_multisampled.reset();
    // An empty size makes the next bindForDrawing rebuild.
    m_size = QSize();
}

} // namespace morvex::gl
