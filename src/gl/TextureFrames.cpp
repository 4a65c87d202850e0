#include "gl/TextureFrames.h"

#include "gl/GlErrors.h"
#include "gl/RenderContext.h"
#include "gl/TextRenderer.h"

namespace morvex::gl {

TextureFrames::TextureFrames() = default;

namespace {

// Lets a renderer go. Its context is not ours to make current: when it is not current, the
// renderer stays registered with it, and the context frees the renderer's objects just before
// it is destroyed (the little memory of the renderer itself is left behind then).
void letGo(std::unique_ptr<TextRenderer>& renderer)
{
    if (renderer && renderer->context().alive() && !renderer->context().isCurrent())
        static_cast<void>(renderer.release());
    renderer.reset();
}

} // namespace

TextureFrames::~TextureFrames()
{
    // The presenter's objects are the context's, like the renderer's: freed only while it is
    // current (Qt Quick destroys its nodes so), left to the context otherwise.
    if (m_presenter && !(m_renderer && m_renderer->context().alive() && m_renderer->context().isCurrent()))
        static_cast<void>(m_presenter.release());
    m_presenter.reset();
    letGo(m_renderer);
}

TextureFrames::Texture TextureFrames::draw(const FrameRequest& request, Samples samples)
{
    m_drawn = {};
    if (!m_renderer || m_samples != request.samples || !m_renderer->context().isCurrent()) {
        if (m_presenter && m_renderer && m_renderer->context().isCurrent())
            m_presenter.reset();
        else
            static_cast<void>(m_presenter.release());
        letGo(m_renderer);
        m_renderer = std::make_unique<TextRenderer>(RenderContext::adoptCurrent(), request.samples);
        m_samples = request.samples;
    }
    if (request.batches)
        m_renderer->setGeometry(request.batches, request.geometryVersion);
    else
        m_renderer->setGeometry(*request.geometry, request.geometryVersion);
    if (samples == Samples::Keep && !m_presenter) // its shaders fail here, not mid-pass
        m_presenter = std::make_unique<FramePresenter>(m_renderer->context().gl());
    if (samples == Samples::Resolve) {
        const GLuint id = m_renderer->drawToTexture(request.settings);
        m_drawn = {id, request.settings.pixelSize, 0, 1, QRect(QPoint(0, 0), request.settings.pixelSize), {}};
    } else {
        const TextRenderer::Textures drawn = m_renderer->drawToTextures(request.settings);
        m_drawn = {drawn.multisampled != 0 ? 0 : m_renderer->resolvedTexture(), request.settings.pixelSize,
                   drawn.multisampled, drawn.samples, drawn.content, drawn.background};
        m_presenter->prepare(drawn.multisampled != 0 ? drawn.samples : 1);
    }
    return m_drawn;
}

void TextureFrames::present(const FramePresenter::Placement& placement, bool opaque)
{
    if (!m_renderer || m_drawn.size.isEmpty() || !m_renderer->context().isCurrent())
        return;
    if (!m_presenter)
        m_presenter = std::make_unique<FramePresenter>(m_renderer->context().gl());
    FramePresenter::Frame frame;
    frame.size = m_drawn.size;
    frame.multisampled = m_drawn.multisampled;
    frame.samples = m_drawn.samples;
    frame.resolved = [this] { return m_renderer->resolvedTexture(); };
    frame.opaque = opaque;
    frame.content = m_drawn.content;
    frame.background = m_drawn.background;
    m_presenter->draw(frame, placement);
}

FramePresenter::Path TextureFrames::lastPresentPath() const noexcept
{
    return m_presenter ? m_presenter->lastPath() : FramePresenter::Path::None;
}

} // namespace morvex::gl
