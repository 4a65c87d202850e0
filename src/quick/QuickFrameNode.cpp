#include "quick/QuickFrameNode.h"

#include "gl/GlErrors.h"
#include "gl/TextureFrames.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <exception>

namespace morvex::quick {

void FrameReports::setNotice(gl::FrameNotice* notice)
{
    const std::lock_guard lock(m_mutex);
    m_notice = notice;
}

void FrameReports::report(gl::FinishedFrame answer)
{
    const std::lock_guard lock(m_mutex);
    if (answer.status == gl::FinishedFrame::Status::Drawn)
        ++m_drawn;
    m_newest = std::move(answer);
    if (m_notice)
        m_notice->post();
}

gl::FinishedFrame FrameReports::newest() const
{
    const std::lock_guard lock(m_mutex);
    return m_newest;
}

std::uint64_t FrameReports::drawnCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_drawn;
}

QuickFrameNode::QuickFrameNode(QQuickWindow* window, std::shared_ptr<FrameReports> reports)
    : m_window(window), m_reports(std::move(reports)), m_gate(new QSGOpacityNode),
      m_texture(new QSGSimpleTextureNode)
{
    m_gate->setOpacity(0.0); // a texture node without a texture is not drawn
    m_gate->appendChildNode(m_texture);
    appendChildNode(m_gate);
    // Emitted on the thread that renders, with Qt Quick's context current, after the scene
    // graph synchronized and before the window's render pass.
    m_beforeRendering = QObject::connect(window, &QQuickWindow::beforeRendering, window, [this] { render(); },
                                         Qt::DirectConnection);
}

QuickFrameNode::~QuickFrameNode()
{
    QObject::disconnect(m_beforeRendering);
    // The scene graph destroys its nodes with its context current: the wrapper goes first,
    // then the texture it wraps (the texture node, a child, is destroyed after and does not
    // touch the texture then).
    m_wrapped.reset();
    m_frames.reset();
}

void QuickFrameNode::setRequest(const gl::FrameRequest& request, std::uint64_t serial, bool transparent)
{
    m_pending = request;
    m_serial = serial;
    m_transparent = transparent;
}

void QuickFrameNode::setRect(const QRectF& rect, qreal devicePixelRatio)
{
    m_texture->setRect(rect);
    m_devicePixelRatio = devicePixelRatio;
    updateFiltering();
}

void QuickFrameNode::updateFiltering()
{
    // One texel to one pixel (the frame is drawn at the item's size in device pixels) needs no
    // filtering between texels, which would cost the rasterizer four reads a pixel for nothing.
    const QSizeF pixels = m_texture->rect().size() * m_devicePixelRatio;
    const bool oneToOne = qAbs(pixels.width() - m_shownSize.width()) < 0.01 &&
                          qAbs(pixels.height() - m_shownSize.height()) < 0.01;
    const QSGTexture::Filtering filtering = oneToOne ? QSGTexture::Nearest : QSGTexture::Linear;
    if (m_texture->filtering() != filtering)
        m_texture->setFiltering(filtering);
}

void QuickFrameNode::render()
{
    if (!m_pending)
        return;
    const gl::FrameRequest request = std::move(*m_pending);
    m_pending.reset();
    gl::FinishedFrame answer;
    answer.serial = m_serial;
    gl::TextureFrames::Texture texture;
    // Our GL calls between Qt Quick's own: it flushes its commands first and forgets the
    // state it assumed after.
    m_window->beginExternalCommands();
    try {
        if (!m_frames)
            m_frames = std::make_unique<gl::TextureFrames>();
        texture = m_frames->draw(request);
    } catch (const gl::FramebufferSizeError& e) {
        answer.status = gl::FinishedFrame::Status::TooLarge;
        answer.problem = QString::fromStdString(e.what());
        answer.asked = QSize(e.width(), e.height());
    } catch (const gl::OpenGLUnavailableError& e) {
        answer.status = gl::FinishedFrame::Status::NoOpenGL;
        answer.problem = QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        // A shader that does not build, memory: nothing drawn, said as OpenGL failing here.
        answer.status = gl::FinishedFrame::Status::NoOpenGL;
        answer.problem = QString::fromLocal8Bit(e.what());
    }
    m_window->endExternalCommands();
    if (answer.status == gl::FinishedFrame::Status::NoOpenGL)
        m_frames.reset();
    if (texture.id != 0)
        show(texture.id, texture.size);
    answer.rect = QRect(QPoint(0, 0), request.settings.pixelSize);
    answer.changed = answer.rect;
    m_reports->report(std::move(answer));
}

void QuickFrameNode::show(std::uint32_t id, QSize size)
{
    if (id == m_shownId && size == m_shownSize && m_transparent == m_shownAlpha)
        return; // the same texture with new pixels, which the window samples as it renders
    const QQuickWindow::CreateTextureOptions options =
        m_transparent ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::CreateTextureOptions();
    std::unique_ptr<QSGTexture> wrapped(
        QNativeInterface::QSGOpenGLTexture::fromNative(id, m_window, size, options));
    m_texture->setTexture(wrapped.get());
    m_wrapped = std::move(wrapped);
    m_shownId = id;
    m_shownSize = size;
    m_shownAlpha = m_transparent;
    updateFiltering();
    if (m_gate->opacity() != 1.0)
        m_gate->setOpacity(1.0);
}

} // namespace morvex::quick
