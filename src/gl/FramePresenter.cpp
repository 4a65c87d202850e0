/*
 * Draws a frame into a framebuffer the caller owns, choosing one of three ways on each call.
 * pixelAligned tests whether the item's matrix puts each texel on exactly one pixel. If it does, a
 * multisampled frame is averaged straight from its samples (Samples); a single-sampled frame is
 * read from its resolved texture one to one (Exact). Otherwise the resolved texture is drawn
 * filtered. Every program shares one vertex shader and the uniforms set by use, and drawParts
 * feeds them the frame as batches of rectangles. The bindings draw disturbs are put back at its
 * end; the render state it sets is left as set.
 */
#include "gl/FramePresenter.h"

#include <QVector4D>

#include <array>
#include <cmath>

namespace morvex::gl {
namespace {

// How far from exact a mapping may be and still be one texel to one pixel: far below what
// would move a pixel centre across a texel's edge over the largest frame.
constexpr double kPixelTolerance = 1e-3;

bool near(double a, double b)
{
    // The difference is absolute, not relative: pixel offsets and clip w are both held to the same
    // fixed tolerance.
    return std::abs(a - b) <= kPixelTolerance;
}

} // namespace

FramePresenter::Program FramePresenter::link(Functions& gl, const QString& fragment, const QByteArray& defines)
{
    // MOST_RECTS comes from kMostParts, so the shader's rectangle array is as long as the batches
    // drawParts uploads.
    Program p{ShaderProgram(gl, QStringLiteral(":/morvex/shaders/frame.vert"), fragment, defines,
                            "#define MOST_RECTS " + QByteArray::number(kMostParts) + "\n"),
              {}};
    p.uniforms.itemToClip = p.program.uniform("uItemToClip");
    // The item's size (y down), for the fragment shaders that read the frame; -1 in the others.
    p.uniforms.itemSize = gl.glGetUniformLocation(p.program.id(), "uItemSize");
    p.uniforms.opacity = p.program.uniform("uOpacity");
    p.uniforms.rect = p.program.uniform("uRects");
    return p;
}

FramePresenter::FramePresenter(Functions& gl)
    : m_gl(&gl), m_filtered(link(gl, QStringLiteral(":/morvex/shaders/frame.frag"), {})),
      m_flat(link(gl, QStringLiteral(":/morvex/shaders/frame-flat.frag"), {})),
      m_vertexArray(GlVertexArray::create(gl))
{
    // Only the filtered program reads the texture and the exact flag, and only the flat one takes
    // a colour; prepare fills the uniforms of the sample programs.
    m_filtered.uniforms.frame = m_filtered.program.uniform("uFrame");
    m_filtered.uniforms.exact = m_filtered.program.uniform("uExact");
    m_flat.uniforms.colour = m_flat.program.uniform("uColour");
}

void FramePresenter::prepare(int samples)
{
    // A single sample needs no averaging program, and each sample count is linked at most once.
    // draw calls this only on the Samples path, where samples is above 1.
    if (samples <= 1 || m_samples.contains(samples))
        return;
    QByteArray sum;
    // Builds one texelFetch per sample index, joined by +. For 3 samples: texelFetch(t, p, 0) +
    // texelFetch(t, p, 1) + texelFetch(t, p, 2). It is handed to the shader as SUM_OF_SAMPLES,
    // beside SAMPLES.
    for (int i = 0; i < samples; ++i)
        sum += (i ? " + texelFetch(t, p, " : "texelFetch(t, p, ") + QByteArray::number(i) + ")";
    const QByteArray defines =
        "#define SAMPLES " + QByteArray::number(samples) + "\n#define SUM_OF_SAMPLES(t, p) (" + sum + ")\n";
    Program program = link(*m_gl, QStringLiteral(":/morvex/shaders/frame-samples.frag"), defines);
    program.uniforms.frame = program.program.uniform("uFrame");
    program.uniforms.origin = program.program.uniform("uOrigin");
    program.uniforms.step = program.program.uniform("uStep");
    m_samples.emplace(samples, std::move(program));
}

std::optional<QPoint> FramePresenter::pixelAligned(const QMatrix4x4& itemToClip, QRect viewport, QSizeF itemSize,
                                                   QSize texels)
{
    // With any empty size there is nothing to align, so draw falls back to the filtered path.
    if (viewport.isEmpty() || itemSize.isEmpty() || texels.isEmpty())
        return std::nullopt;
    // Framebuffer pixels of an item point, when the mapping has no perspective.
    bool affine = true;
    // Maps clip space to window pixels as the viewport transform does: clip x -1 lands on
    // viewport.x(), +1 on its right edge, and y likewise from the bottom. w is never divided out,
    // so the mapping is trusted only while every w is 1.
    const auto pixel = [&](double x, double y) {
        const QVector4D clip = itemToClip.map(QVector4D(float(x), float(y), 0.0f, 1.0f));
        affine = affine && near(clip.w(), 1.0);
        return QPointF(viewport.x() + (double(clip.x()) + 1.0) * 0.5 * viewport.width(),
                       viewport.y() + (double(clip.y()) + 1.0) * 0.5 * viewport.height());
    };
    const QPointF origin = pixel(0, 0);
    // Example: viewport (0,0,800,600) and a 400-unit-wide item that spans 1.0 of clip x. Then
    // across = (0.5 * 1.0 * 800, 0) = (400, 0), which matches a frame 400 texels wide.
    const QPointF across = pixel(itemSize.width(), 0) - origin;
    const QPointF down = pixel(0, itemSize.height()) - origin;
    // The item must cover exactly the frame's texels along x with no shear, and exactly its rows
    // along y in either direction, so a flipped item still qualifies.
    if (!affine || !near(across.x(), texels.width()) || !near(across.y(), 0) || !near(down.x(), 0) ||
        !near(std::abs(down.y()), texels.height()))
        return std::nullopt;
    // The top-left corner must also sit on a whole pixel: 10.0004 rounds to 10 and passes, while
    // 10.5 does not.
    const QPoint whole(int(std::lround(origin.x())), int(std::lround(origin.y())));
    if (!near(origin.x(), whole.x()) || !near(origin.y(), whole.y()))
        return std::nullopt;
    return whole;
}

void FramePresenter::draw(const Frame& frame, const Placement& placement)
{
    Functions& gl = *m_gl;
    // Cleared first, so every early return below reports None.
    m_lastPath = Path::None;
    // Returning here also keeps drawParts from dividing by a zero frame or item size.
    if (frame.size.isEmpty() || placement.itemSize.isEmpty() || placement.opacity <= 0.0f)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    const std::optional<QPoint> origin = pixelAligned(
        placement.itemToClip, QRect(viewport[0], viewport[1], viewport[2], viewport[3]), placement.itemSize, frame.size);
    const bool aligned = origin.has_value();
    Path path = Path::Filtered;
    // Samples needs both alignment and a multisampled texture with more than one sample. An
    // aligned single-sampled frame goes Exact, through the resolved texture.
    if (aligned)
        path = frame.multisampled != 0 && frame.samples > 1 ? Path::Samples : Path::Exact;
    GLuint texture = frame.multisampled;
    if (path != Path::Samples) {
        // Resolving binds framebuffers of its own (and is not clipped): the scene's go back after.
        GLint drawFramebuffer = 0, readFramebuffer = 0;
        gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        // The scissor is off during the resolve and is set again from placement further down, so
        // the scene's clip cannot cut into the resolved frame.
        gl.glDisable(GL_SCISSOR_TEST);
        texture = frame.resolved ? frame.resolved() : 0;
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    }
    // With no resolve function, or a resolve that yields 0, nothing is drawn and m_lastPath stays
    // None.
    if (texture == 0)
        return;

    GLint vertexArray = 0, activeTexture = 0, bound = 0;
    const GLenum target = path == Path::Samples ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    gl.glActiveTexture(GL_TEXTURE0);
    // This reads the unit-0 binding for the target about to be used, because unit 0 is where the
    // frame is bound.
    gl.glGetIntegerv(path == Path::Samples ? GL_TEXTURE_BINDING_2D_MULTISAMPLE : GL_TEXTURE_BINDING_2D, &bound);

    // An opaque frame at full opacity overwrites the scene; anything else is blended as
    // premultiplied "over".
    const bool blend = !frame.opaque || placement.opacity < 1.0f;
    if (blend) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied
    } else {
        gl.glDisable(GL_BLEND);
    }
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Depth is tested when asked but never written, so later scene drawing is not hidden behind
    // the frame.
    gl.glDepthMask(GL_FALSE);
    if (placement.depthTest) {
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LESS);
    } else {
        gl.glDisable(GL_DEPTH_TEST);
    }
    gl.glDisable(GL_CULL_FACE);
    if (placement.scissor) {
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(placement.scissor->x(), placement.scissor->y(), placement.scissor->width(),
                     placement.scissor->height());
    } else {
        gl.glDisable(GL_SCISSOR_TEST);
    }
    if (placement.stencil) {
        gl.glEnable(GL_STENCIL_TEST);
        gl.glStencilFunc(GL_EQUAL, *placement.stencil, 0xff);
        gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl.glStencilMask(0);
    } else {
        gl.glDisable(GL_STENCIL_TEST);
    }

    // Built here, lazily, so that m_samples.at below finds a program for this sample count.
    if (path == Path::Samples)
        prepare(frame.samples);
    gl.glBindVertexArray(m_vertexArray.id());
    const QRect whole(QPoint(0, 0), frame.size);
    // Shown one to one, only the content is read: the rest is its flat background, filled (or
    // nothing at all where that is transparent and blended).
    const QRegion content = path == Path::Filtered ? QRegion(whole) : frame.content & whole;
    const QRegion flat = QRegion(whole) - content;
    // The fill is skipped only when blending a background of zero alpha. Without blending it must
    // be drawn, so that it covers what lies behind.
    if (!flat.isEmpty() && (!blend || frame.background.w() > 0.0f)) {
        use(m_flat, placement);
        gl.glUniform4f(m_flat.uniforms.colour, frame.background.x(), frame.background.y(), frame.background.z(),
                       frame.background.w());
        drawParts(m_flat, flat, frame.size, placement.itemSize);
    }
    if (!content.isEmpty()) {
        // at() cannot fail here: prepare above inserted frame.samples on this path.
        const Program& program = path == Path::Samples ? m_samples.at(frame.samples) : m_filtered;
        use(program, placement);
        gl.glUniform1i(program.uniforms.frame, 0);
        if (path != Path::Samples) {
            gl.glUniform1i(program.uniforms.exact, path == Path::Exact ? 1 : 0);
        } else {
            // Rows go down the framebuffer where the item's y grows towards its bottom there.
            const float down = placement.itemToClip.map(QVector4D(0.0f, float(placement.itemSize.height()), 0.0f, 1.0f)).y() -
                               placement.itemToClip.map(QVector4D(0.0f, 0.0f, 0.0f, 1.0f)).y();
            // origin always has a value on this path, because Samples requires alignment.
            gl.glUniform2f(program.uniforms.origin, float(origin->x()), float(origin->y()));
            // The y step is +1 when the item's bottom maps to a higher clip y than its top, and -1
            // when the item is flipped; pixelAligned accepts both.
            gl.glUniform2f(program.uniforms.step, 1.0f, down > 0.0f ? 1.0f : -1.0f);
        }
        gl.glBindTexture(target, texture);
        drawParts(program, content, frame.size, placement.itemSize);
    }

    // Restores what was saved; the program is left at 0, not set back to the one found.
    gl.glBindVertexArray(GLuint(vertexArray));
    gl.glBindTexture(target, GLuint(bound));
    gl.glActiveTexture(GLenum(activeTexture));
    gl.glUseProgram(0);
    m_lastPath = path;
}

void FramePresenter::use(const Program& program, const Placement& placement)
{
    Functions& gl = *m_gl;
    gl.glUseProgram(program.program.id());
    gl.glUniformMatrix4fv(program.uniforms.itemToClip, 1, GL_FALSE, placement.itemToClip.constData());
    gl.glUniform2f(program.uniforms.itemSize, float(placement.itemSize.width()), float(placement.itemSize.height()));
    gl.glUniform1f(program.uniforms.opacity, placement.opacity);
}

void FramePresenter::drawParts(const Program& program, const QRegion& parts, QSize frameSize, QSizeF itemSize)
{
    // Maps texels to item units. Example: a 400-texel frame in a 200-unit item gives sx = 0.5, so
    // texels 10 to 29 (right() is inclusive) become 5.0 to 15.0.
    const double sx = itemSize.width() / frameSize.width(), sy = itemSize.height() / frameSize.height();
    std::array<float, 4 * kMostParts> rects{};
    int count = 0;
    const auto draw = [&] {
        m_gl->glUniform4fv(program.uniforms.rect, count, rects.data());
        // Six vertices, or two triangles, per rectangle, using the vertex array draw bound.
        // Resetting count makes the next batch start at slot 0.
        m_gl->glDrawArrays(GL_TRIANGLES, 0, 6 * count);
        count = 0;
    };
    for (const QRect& rect : parts) {
        float* r = rects.data() + 4 * count;
        r[0] = float(rect.left() * sx);
        r[1] = float(rect.top() * sy);
        r[2] = float((rect.right() + 1) * sx);
        r[3] = float((rect.bottom() + 1) * sy);
        // Full batches are flushed inside the loop. For example, 70 rectangles draw as 32, then
        // 32, then 6 after the loop.
        if (++count == kMostParts)
            draw();
    }
    if (count > 0)
        draw();
}

} // namespace morvex::gl
