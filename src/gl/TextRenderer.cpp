#include "gl/TextRenderer.h"

#include "gl/GlErrors.h"
#include "gl/PictureLayer.h"
#include "gl/PixelReadback.h"
#include "gl/RenderTarget.h"

#include <QColor>
#include <QOpenGLContext>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace morvex::gl {
namespace {

// The share of the frame (numerator, denominator) from which a region is cleared by clearing
// the whole frame.
constexpr std::pair<std::int64_t, std::int64_t> kWholeClearShare{1, 4};

// Up to these many placements drawn, a frame's content is the bounds of each placement; up to
// these many lines, of each line; beyond, of the whole text (a region of many rectangles costs
// more to make than it saves where the frame is shown).
constexpr std::size_t kMostContentPlacements = 48;
constexpr std::size_t kMostContentLines = 8;

} // namespace

TextRenderer::TextRenderer(int wantedSamples)
    : m_context(RenderContext::acquire()), m_wantedSamples(wantedSamples)
{
    m_context->makeCurrent();
    m_samples = m_context->samplesFor(wantedSamples);
    Functions& gl = m_context->gl();
    m_instances = GlBuffer::create(gl);
    m_picture = std::make_unique<PictureLayer>(gl, m_context->pictureProgram().id(), m_context->pictureRectUniform());
    m_readback = std::make_unique<PixelReadback>(gl);
    m_releaseListener = m_context->addReleaseListener([this] { releaseResources(); });
}

TextRenderer::TextRenderer(std::shared_ptr<RenderContext> context, int wantedSamples)
    : m_context(std::move(context)), m_wantedSamples(wantedSamples), m_ownTarget(true)
{
    m_context->makeCurrent();
    m_samples = m_context->samplesFor(wantedSamples);
    Functions& gl = m_context->gl();
    m_instances = GlBuffer::create(gl);
    m_picture = std::make_unique<PictureLayer>(gl, m_context->pictureProgram().id(), m_context->pictureRectUniform());
    m_releaseListener = m_context->addReleaseListener([this] { releaseResources(); });
}

TextRenderer::~TextRenderer()
{
    if (m_context->alive()) {
        try {
            m_context->makeCurrent();
            releaseResources();
        } catch (const OpenGLUnavailableError&) {
            // The context cannot be made current any more; its objects go with it.
        }
    }
    m_context->removeReleaseListener(m_releaseListener);
}

void TextRenderer::releaseResources() noexcept
{
    m_target.reset();
    m_targetHoldsLast = false;
    m_unresolved = QRect();
    m_picture.reset();
    m_readback.reset();
    m_begun.clear();
    m_instances.reset();
    m_instancesValid = false;
}

void TextRenderer::setGeometry(const TextGeometry& geometry, std::uint64_t version)
{
    if (m_version == version)
        return;
    auto batches = std::make_shared<InstanceBatches>();
    batches->assign(geometry);
    m_batches = std::move(batches);
    m_version = version;
}

void TextRenderer::setGeometry(std::shared_ptr<const InstanceBatches> batches, std::uint64_t version)
{
    if (m_version == version || !batches)
        return;
    m_batches = std::move(batches);
    m_version = version;
}

void TextRenderer::setMesh(const TextMesh& mesh)
{
    TextGeometry geometry;
    if (!mesh.empty()) {
        auto glyph = std::make_shared<GlyphMesh>();
        glyph->mesh = mesh;
        geometry.placements.push_back({std::move(glyph), 0.0, 0.0, 0, 0, nullptr, {}});
        geometry.boundsMin = mesh.boundsMin;
        geometry.boundsMax = mesh.boundsMax;
    }
    auto batches = std::make_shared<InstanceBatches>();
    batches->assign(geometry);
    m_batches = std::move(batches);
    m_version.reset();
}

void TextRenderer::setPicture(const PicturePixels& picture)
{
    m_context->makeCurrent();
    if (m_picture)
        m_picture->setPicture(picture);
    m_lastBackground.reset();
}

QRect TextRenderer::damagedRegion(const FrameSettings& s, bool holdsLastFrame)
{
    const QRect whole(QPoint(0, 0), s.pixelSize);
    const QRect text = projectedBounds(s, m_batches->boundsMin(), m_batches->boundsMax());
    const Background background{s.pixelSize, s.frameOrigin, s.devicePixelRatio, s.transparent, s.backColor, s.drawPicture};
    const QRect region = m_lastBackground == background && holdsLastFrame ? text.united(m_lastTextRegion) : whole;
    m_lastBackground = background;
    m_lastTextRegion = text;
    return region;
}

void TextRenderer::render(const FrameSettings& settings, QImage& image)
{
    render(settings, image, QRect(QPoint(0, 0), settings.pixelSize));
}

void TextRenderer::render(const FrameSettings& whole, QImage& image, QRect visibleRect)
{
    if (whole.pixelSize.isEmpty())
        return;
    const QRect wholeRect(QPoint(0, 0), whole.pixelSize);
    const QRect part = visibleRect & wholeRect;
    if (part.isEmpty()) {
        image = QImage();
        m_lastImageBits = nullptr;
        m_lastBackground.reset();
        m_stats = {};
        return;
    }
    const FrameSettings s = part == wholeRect ? whole : cropFrame(whole, part);
    // The old text's pixels are only known to be in image when image is the one we drew
    // into last (a detached copy holds the same pixels at another address).
    const bool sameImage = image.size() == s.pixelSize && image.format() == QImage::Format_ARGB32_Premultiplied &&
                           image.constBits() == m_lastImageBits;
    drawFrame(s, damagedRegion(s, sameImage));
    m_target->readInto(image, m_stats.region);
    m_context->gl().glDisable(GL_SCISSOR_TEST);
    image.setDevicePixelRatio(s.devicePixelRatio);
    m_lastImageBits = image.constBits();
}

bool TextRenderer::canBeginFrame() const noexcept
{
    return !m_readback || m_readback->canStart();
}

void TextRenderer::beginFrame(const FrameSettings& whole, QRect visibleRect)
{
    const QRect part = visibleRect & QRect(QPoint(0, 0), whole.pixelSize);
    if (part.isEmpty()) {
        m_begun.push_back({});
        m_begunSize = QSize();
        m_lastBackground.reset();
        m_stats = {};
        return;
    }
    const FrameSettings s = part.size() == whole.pixelSize ? whole : cropFrame(whole, part);
    m_context->makeCurrent();
    if (!m_readback)
        throw OpenGLUnavailableError("draw frame: the renderer's OpenGL objects are gone");
    if (!m_readback->canStart())
        throw OpenGLUnavailableError("draw frame: two frames are under way already");
    const QRect region = damagedRegion(s, m_begunSize == s.pixelSize);
    m_begunSize = QSize(); // until this frame is under way, the next is drawn whole
    drawFrame(s, region);
    Functions& gl = m_context->gl();
    m_target->bindForReading(region);
    m_readback->start(region);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDisable(GL_SCISSOR_TEST);
    m_begun.push_back({s.pixelSize, region, s.devicePixelRatio});
    m_begunSize = s.pixelSize;
}

QImage TextRenderer::finishFrame()
{
    if (m_begun.empty())
        return m_frames[static_cast<std::size_t>(m_frameIndex)];
    const BegunFrame frame = m_begun.front();
    m_begun.pop_front();
    if (frame.pixelSize.isEmpty()) {
        m_frames = {};
        m_lastRegion = QRect();
        return {};
    }
    m_context->makeCurrent();
    if (!m_readback)
        throw OpenGLUnavailableError("read back frame: the renderer's OpenGL objects are gone");
    const QImage& last = m_frames[static_cast<std::size_t>(m_frameIndex)];
    QImage& next = m_frames[static_cast<std::size_t>(1 - m_frameIndex)];
    const QRect whole(QPoint(0, 0), frame.pixelSize);
    // next holds the frame before last: it gets what last changed, then this frame's region.
    if (last.size() != frame.pixelSize) {
        // The region is whole then (the frame begun before this one was of another size).
        next = QImage(frame.pixelSize, QImage::Format_ARGB32_Premultiplied);
    } else if (next.size() != frame.pixelSize || next.format() != last.format()) {
        next = last.copy();
    } else {
        const QRect changed = m_lastRegion & whole;
        const std::size_t rowBytes = static_cast<std::size_t>(changed.width()) * 4;
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            std::memcpy(next.scanLine(y) + static_cast<std::size_t>(changed.left()) * 4,
                        last.constScanLine(y) + static_cast<std::size_t>(changed.left()) * 4, rowBytes);
    }
    try {
        // A QImage that cannot get its memory is null rather than throwing: said here, before
        // any pixel is copied into it (bits() also makes it the renderer's own).
        if (next.isNull() || !next.bits())
            throw std::bad_alloc();
        m_readback->finishInto(next);
    } catch (...) {
        // Whatever else was under way is dropped with it: the next frame is drawn whole.
        m_begun.clear();
        m_begunSize = QSize();
        m_frames = {};
        m_lastBackground.reset();
        m_readback->reset();
        throw;
    }
    next.setDevicePixelRatio(frame.devicePixelRatio);
    m_frameIndex = 1 - m_frameIndex;
    m_lastRegion = frame.region & whole;
    return next;
}

GLuint TextRenderer::drawToTexture(const FrameSettings& s)
{
    drawToTextures(s);
    return resolvedTexture();
}

TextRenderer::Textures TextRenderer::drawToTextures(const FrameSettings& s)
{
    m_context->makeCurrent();
    if (!m_ownTarget)
        throw OpenGLUnavailableError("draw frame: this renderer reads its frames back");
    if (s.pixelSize.isEmpty())
        throw FramebufferSizeError(FramebufferSizeError::Reason::TooLarge, s.pixelSize.width(),
                                   s.pixelSize.height(), "make framebuffer: an empty frame has no pixels");
    const bool holdsLast = m_targetHoldsLast && m_target && m_target->size() == s.pixelSize;
    m_targetHoldsLast = false; // until this frame is drawn whole
    const QRect region = damagedRegion(s, holdsLast);
    drawFrame(s, region);
    Functions& gl = m_context->gl();
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    // A new size made new buffers: what was left unresolved in the old ones is gone with them.
    m_unresolved = (m_unresolved & QRect(QPoint(0, 0), s.pixelSize)) | region;
    m_targetHoldsLast = true;
    const QRect whole(QPoint(0, 0), s.pixelSize);
    Textures textures{m_target->multisampledTexture(), m_target->samples(),
                      s.drawPicture ? QRegion(whole) : drawnRegion(s) & whole,
                      s.transparent ? QVector4D() : QVector4D(s.backColor, 1.0f)};
    if (textures.multisampled == 0) {
        resolvedTexture();
        textures.samples = 1;
    } else {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return textures;
}

QRegion TextRenderer::drawnRegion(const FrameSettings& s) const
{
    if (m_offsets.size() / 2 <= kMostContentPlacements) {
        QRegion region;
        for (const InstanceBatches::Run& run : m_runs) {
            const InstanceBatches::Batch& batch = m_batches->batches()[run.batch];
            for (std::size_t i = run.firstInstance; i < run.firstInstance + run.count; ++i) {
                const QVector3D offset(m_offsets[2 * i], m_offsets[2 * i + 1], 0.0f);
                region |= projectedBounds(s, batch.boundsMin + offset, batch.boundsMax + offset);
            }
        }
        return region;
    }
    struct Line {
        float dy;
        QVector3D min, max;
    };
    std::vector<Line> lines;
    for (const InstanceBatches::Run& run : m_runs) {
        const InstanceBatches::Batch& batch = m_batches->batches()[run.batch];
        for (std::size_t i = run.firstInstance; i < run.firstInstance + run.count; ++i) {
            const QVector3D offset(m_offsets[2 * i], m_offsets[2 * i + 1], 0.0f);
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.dy == offset.y(); });
            if (line != lines.end()) {
                line->min = QVector3D(std::min(line->min.x(), batch.boundsMin.x() + offset.x()),
                                      std::min(line->min.y(), batch.boundsMin.y() + offset.y()),
                                      std::min(line->min.z(), batch.boundsMin.z()));
                line->max = QVector3D(std::max(line->max.x(), batch.boundsMax.x() + offset.x()),
                                      std::max(line->max.y(), batch.boundsMax.y() + offset.y()),
                                      std::max(line->max.z(), batch.boundsMax.z()));
            } else if (lines.size() < kMostContentLines) {
                lines.push_back({offset.y(), batch.boundsMin + offset, batch.boundsMax + offset});
            } else {
                return m_lastTextRegion;
            }
        }
    }
    QRegion region;
    for (const Line& line : lines)
        region |= projectedBounds(s, line.min, line.max);
    return region;
}

GLuint TextRenderer::resolvedTexture()
{
    if (!m_target)
        return 0;
    m_context->makeCurrent();
    if (!m_unresolved.isEmpty())
        m_target->resolve(m_unresolved);
    m_unresolved = QRect();
    return m_target->texture();
}

void TextRenderer::drawFrame(const FrameSettings& s, QRect region)
{
    m_context->makeCurrent();
    if (!m_instances)
        throw OpenGLUnavailableError("draw frame: the renderer's OpenGL objects are gone");
    Functions& gl = m_context->gl();
    if (m_ownTarget && !m_target) {
        m_target = std::make_shared<RenderTarget>(gl, m_wantedSamples, RenderTarget::Colour::Texture);
        m_targetSize = s.pixelSize;
    } else if (!m_ownTarget && (!m_target || m_targetSize != s.pixelSize)) {
        m_target = m_context->target(s.pixelSize, m_wantedSamples);
        m_targetSize = s.pixelSize;
    }
    try {
        m_target->bindForDrawing(s.pixelSize);
    } catch (...) {
        m_lastBackground.reset(); // nothing drawn: the next frame is drawn whole
        throw;
    }
    m_samples = m_target->samples();
    m_stats = {};
    m_stats.region = region;

    // Every piece of state a frame depends on is set here, each frame: the framebuffer is
    // shared, and its pixels outside the region belong to whichever view drew last. Only the
    // region the text covered or covers now is drawn and read back; the rest of the image stays
    // as the last frame left it. What the buffers hold outside the region is never read, so
    // when the region is most of the frame the whole of it is cleared: a clear without a
    // scissor costs the driver a fill of memory, a scissored one a rectangle drawn sample by
    // sample (the slower of the two by far when multisampled).
    gl.glDisable(GL_STENCIL_TEST);
    gl.glDisable(GL_BLEND);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    if (m_samples > 1)
        gl.glEnable(GL_MULTISAMPLE);
    if (s.transparent)
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        gl.glClearColor(s.backColor.x(), s.backColor.y(), s.backColor.z(), 1.0f);
    gl.glClearDepth(1.0);
    const auto area = [](QSize size) { return std::int64_t{size.width()} * size.height(); };
    const bool clearWhole = area(region.size()) * kWholeClearShare.second >= area(s.pixelSize) * kWholeClearShare.first;
    if (clearWhole) {
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(region.x(), region.y(), std::max(region.width(), 0), std::max(region.height(), 0));
    if (!clearWhole)
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (s.drawPicture && m_picture) {
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied over the back colour
        m_picture->draw(s.pixelSize, s.devicePixelRatio, s.frameOrigin);
        gl.glDisable(GL_BLEND);
    }

    drawText(s);
}

void TextRenderer::drawText(const FrameSettings& s)
{
    Functions& gl = m_context->gl();
    m_batches->selectVisible(s.projection * s.modelView, m_runs, m_offsets);
    if (m_runs.empty())
        return;
    if (!m_instancesValid || m_offsets != m_uploadedOffsets) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_instances.id());
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_offsets.size() * sizeof(float)), m_offsets.data(),
                        GL_DYNAMIC_DRAW);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_uploadedOffsets = m_offsets;
        m_instancesValid = true;
    }

    GpuMeshCache& meshes = m_context->meshes();
    meshes.beginFrame();
    const std::uint64_t uploadsBefore = meshes.uploadCount();
    std::vector<const GpuMesh*> gpu;
    gpu.reserve(m_runs.size());
    for (const InstanceBatches::Run& run : m_runs)
        gpu.push_back(&meshes.acquire(m_batches->batches()[run.batch].mesh));
    m_stats.meshUploads = meshes.uploadCount() - uploadsBefore;
    m_stats.drawnPlacements = m_offsets.size() / 2;

    // Drawn upside down so that glReadPixels, which starts at the bottom row, delivers the
    // top row first. The flip turns the winding over: front faces are clockwise on screen
    // (counter-clockwise again when the model itself mirrors the letters).
    QMatrix4x4 projection;
    projection.scale(1.0f, -1.0f, 1.0f);
    projection *= s.projection;
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    gl.glFrontFace(s.mirrored ? GL_CCW : GL_CW);

    const RenderContext::TextUniforms& u = m_context->textUniforms();
    gl.glUseProgram(m_context->textProgram().id());
    gl.glUniformMatrix4fv(u.modelView, 1, GL_FALSE, s.modelView.constData());
    gl.glUniformMatrix4fv(u.projection, 1, GL_FALSE, projection.constData());
    gl.glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, s.normalMatrix.constData());
    gl.glUniform3f(u.lightPosition, s.lightPosition.x(), s.lightPosition.y(), s.lightPosition.z());
    gl.glUniform1i(u.lighting, s.lighting ? 1 : 0);
    gl.glUniform1f(u.ambient, ViewLook::kAmbient);
    gl.glUniform1f(u.specular, s.specular);
    gl.glUniform1f(u.shininess, ViewLook::kShininess);

    // Each mesh's indices hold its caps first, then its sides: one colour and one range each
    // when the two materials differ, the whole range at once when they do not. A colour
    // glyph's layers are drawn after, each whole in its own colour.
    enum class Range { All, Caps, Sides };
    bool layers = false;
    const auto drawRange = [&](Range range, bool ownColours) {
        for (std::size_t i = 0; i < m_runs.size(); ++i) {
            const PlacementColour& colour = m_batches->batches()[m_runs[i].batch].colour;
            layers = layers || colour.own;
            if (colour.own != ownColours)
                continue;
            if (colour.own) {
                const QColor c = QColor::fromRgba(colour.rgba);
                gl.glUniform3f(u.color, c.redF(), c.greenF(), c.blueF());
            }
            const GpuMesh& mesh = *gpu[i];
            const GLsizei first = range == Range::Sides ? mesh.faceIndexCount : 0;
            const GLsizei end = range == Range::Caps ? mesh.faceIndexCount : mesh.indexCount;
            if (end <= first)
                continue;
            gl.glBindVertexArray(mesh.vertexArray.id());
            gl.glBindBuffer(GL_ARRAY_BUFFER, m_instances.id());
            gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0,
                                     reinterpret_cast<const void*>(m_runs[i].firstInstance * 2 * sizeof(float)));
            gl.glDrawElementsInstanced(GL_TRIANGLES, end - first, GL_UNSIGNED_INT,
                                       reinterpret_cast<const void*>(static_cast<std::size_t>(first) *
                                                                     sizeof(std::uint32_t)),
                                       static_cast<GLsizei>(m_runs[i].count));
            ++m_stats.drawCalls;
        }
    };
    if (s.sideColor == s.foreColor) {
        gl.glUniform3f(u.color, s.foreColor.x(), s.foreColor.y(), s.foreColor.z());
        drawRange(Range::All, false);
    } else {
        gl.glUniform3f(u.color, s.foreColor.x(), s.foreColor.y(), s.foreColor.z());
        drawRange(Range::Caps, false);
        gl.glUniform3f(u.color, s.sideColor.x(), s.sideColor.y(), s.sideColor.z());
        drawRange(Range::Sides, false);
    }
    if (layers)
        drawRange(Range::All, true);
    gl.glBindVertexArray(0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glUseProgram(0);
    meshes.trim();
}

} // namespace morvex::gl
