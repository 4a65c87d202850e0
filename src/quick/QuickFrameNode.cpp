#include "quick/QuickFrameNode.h"

#include "gl/GlErrors.h"
#include "gl/TextureFrames.h"

#include "quick/QuickLogging.h"

#include <QQuickWindow>
#include <QSGRenderNode>
#include <QVector4D>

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

namespace {

// The clip-space depth up to which an item is last in Qt Quick's order: the last is at 0 (give
// or take the float rounding of 1 - n / n), the one before it at 1 / n for n items, far above
// this for any scene.
constexpr float kTopDepth = 1e-7f;

} // namespace

// Draws the frame in the window's pass, where Qt Quick's renderer puts it among the other
// items: placed by the renderer's matrices, clipped and faded as the renderer says.
class FramePresentNode final : public QSGRenderNode {
public:
    explicit FramePresentNode(QuickFrameNode& owner) : m_owner(owner) {}

    // The item's matrix is only valid here: Qt Quick 6.4 points it at a value of its own that
    // is gone by the time it calls render().
    void prepare() override
    {
        m_matrix = matrix() ? std::optional<QMatrix4x4>(*matrix()) : std::nullopt;
    }

    void render(const RenderState* state) override
    {
        gl::TextureFrames* frames = m_owner.m_frames.get();
        if (!frames || !state->projectionMatrix() || !m_matrix)
            return;
        gl::FramePresenter::Placement placement;
        placement.itemToClip = *state->projectionMatrix() * *m_matrix;
        placement.itemSize = m_owner.m_rect.size();
        placement.opacity = float(inheritedOpacity());
        // Qt Quick draws opaque items first, each nearer than what lies under it, and places
        // the item last in its order at depth 0: only below that can something already drawn
        // lie over the frame (and testing depth costs a read per pixel).
        placement.depthTest = placement.itemToClip.map(QVector4D(0, 0, 0, 1)).z() > kTopDepth;
        if (state->scissorEnabled())
            placement.scissor = state->scissorRect();
        if (state->stencilEnabled())
            placement.stencil = state->stencilValue();
        try {
            frames->present(placement, !m_owner.m_drawnTransparent);
        } catch (const std::exception& e) {
            qCWarning(lcMorvexQuick).noquote() << "TextView3D: cannot show its frame:" << e.what();
        }
    }
    StateFlags changedStates() const override
    {
        return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState;
    }
    RenderingFlags flags() const override
    {
        RenderingFlags flags = BoundedRectRendering | DepthAwareRendering;
        if (!m_owner.m_drawnTransparent)
            flags |= OpaqueRendering;
        return flags;
    }
    QRectF rect() const override { return m_owner.m_rect; }

private:
    QuickFrameNode& m_owner;
    std::optional<QMatrix4x4> m_matrix;
};

QuickFrameNode::QuickFrameNode(QQuickWindow* window, std::shared_ptr<FrameReports> reports)
    : m_window(window), m_reports(std::move(reports)), m_present(new FramePresentNode(*this))
{
    appendChildNode(m_present);
    // Emitted on the thread that renders, with Qt Quick's context current, after the scene
    // graph synchronized and before the window's render pass.
    m_beforeRendering = QObject::connect(window, &QQuickWindow::beforeRendering, window, [this] { render(); },
                                         Qt::DirectConnection);
}

QuickFrameNode::~QuickFrameNode()
{
    QObject::disconnect(m_beforeRendering);
    // The scene graph destroys its nodes with its context current; the render node, a child,
    // is destroyed after this and does not touch the frames then.
    m_frames.reset();
}

void QuickFrameNode::setRequest(const gl::FrameRequest& request, std::uint64_t serial, bool transparent)
{
    m_pending = request;
    m_serial = serial;
    m_transparent = transparent;
}

void QuickFrameNode::setRect(const QRectF& rect)
{
    if (rect != m_rect) {
        m_rect = rect;
        m_present->markDirty(QSGNode::DirtyGeometry);
    }
}

void QuickFrameNode::render()
{
    if (!m_pending)
        return;
    const gl::FrameRequest request = std::move(*m_pending);
    m_pending.reset();
    gl::FinishedFrame answer;
    answer.serial = m_serial;
    // Our GL calls between Qt Quick's own: it flushes its commands first and forgets the
    // state it assumed after.
    m_window->beginExternalCommands();
    try {
        if (!m_frames)
            m_frames = std::make_unique<gl::TextureFrames>();
        // The samples stay in their texture: the render node averages them as it shows them.
        m_frames->draw(request, gl::TextureFrames::Samples::Keep);
        m_drawnTransparent = m_transparent;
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
    answer.rect = QRect(QPoint(0, 0), request.settings.pixelSize);
    answer.changed = answer.rect;
    m_reports->report(std::move(answer));
}

} // namespace morvex::quick
