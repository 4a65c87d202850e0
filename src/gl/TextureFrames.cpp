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
    letGo(m_renderer);
}

TextureFrames::Texture TextureFrames::draw(const FrameRequest& request)
{
    if (!m_renderer || m_samples != request.samples || !m_renderer->context().isCurrent()) {
        letGo(m_renderer);
        m_renderer = std::make_unique<TextRenderer>(RenderContext::adoptCurrent(), request.samples);
        m_samples = request.samples;
    }
    if (request.batches)
        m_renderer->setGeometry(request.batches, request.geometryVersion);
    else
        m_renderer->setGeometry(*request.geometry, request.geometryVersion);
    const GLuint id = m_renderer->drawToTexture(request.settings);
    return {id, request.settings.pixelSize};
}

} // namespace morvex::gl
