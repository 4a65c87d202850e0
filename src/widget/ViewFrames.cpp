#include "widget/TextViewPrivate.h"

#include "gl/GlErrors.h"
#include "scene/VisiblePart.h"
#include "viewcore/ViewMessages.h"

#include <QPainter>

#include <exception>
#include <optional>

// Why frames go through an offscreen framebuffer and a plain widget rather than a
// QOpenGLWidget: a QOpenGLWidget makes its whole top-level window GL-composited, costs
// about three times the CPU per frame here (about 9.5 ms against 2.9 ms for a 313 x 265
// 4x multisampled frame with read-back), and does not stack under sibling widgets or blend
// over its parent the way a plain widget does. The renderer draws into a 4x multisampled
// framebuffer, resolves it and reads the pixels into a premultiplied image; paintEvent paints
// that image.
//
// Frames are drawn on the process's render thread (gl::RenderThread), so the GUI thread never
// waits for the driver while the view animates: a change that shows hands the render thread
// the frame's plain data once the write is complete; when the frame is back, the view adopts
// it and repaints. A paint shows the frame held when it is current, or while the current one
// is on its way; it waits for the render thread only when it has no frame of the part that
// shows (the first paint, a new size, a scrolled viewport, a view shown again after changes).
// A paint into anything but the window (QWidget::grab(), render()) is a picture of the view
// as it is now, and waits for the frame of the current properties.
//
// Paints draw only the part of the widget that shows (a scroll area's viewport), so a huge
// widget costs what its visible part costs.

namespace morvex {
namespace {

int s_viewsDrawing = 0; // the application's thread only

} // namespace

bool viewsDrawing()
{
    return s_viewsDrawing > 0;
}

void TextViewPrivate::setDrawing(bool drawing)
{
    if (drawing != m_drawing)
        s_viewsDrawing += drawing ? 1 : -1;
    m_drawing = drawing;
}

bool TextViewPrivate::ensureRenderer()
{
    if (m_channel)
        return true;
    if (m_glTried)
        return false;
    m_glTried = true;
    try {
        m_renderThread = gl::RenderThread::instance();
        m_channel = m_renderThread->open(m_frameReceiver.get());
    } catch (const std::exception& e) {
        giveUpOpenGL(QString::fromLocal8Bit(e.what()));
        return false;
    }
    const gl::FinishedFrame answer = m_channel->probe(m_core.samples());
    m_probeSerial = answer.serial;
    if (answer.status == gl::FinishedFrame::Status::NoOpenGL) {
        giveUpOpenGL(answer.problem);
        return false;
    }
    return true;
}

void TextViewPrivate::giveUpOpenGL(const QString& why)
{
    if (m_channel)
        std::exchange(m_channel, nullptr)->close();
    m_renderThread.reset();
    m_submitted.clear();
    setDrawing(false);
    m_glTried = true;
    m_core.loseOpenGL(why, noOpenGLMessage());
    m_frame = QImage();
    m_frameRect = QRect();
    q.update();
}

void TextViewPrivate::shown()
{
    if (!m_core.openGLLost())
        return;
    m_glTried = false;
    m_core.openGLBack();
    q.update();
}

QRect TextViewPrivate::wholeFrame() const
{
    return QRect(QPoint(0, 0), m_core.frameSettings(q.size(), q.devicePixelRatioF()).pixelSize);
}

QRect TextViewPrivate::visiblePart(const QRect& exposed) const
{
    return visibleFramePart(q.visibleRegion().boundingRect(), exposed, q.size(), wholeFrame().size(),
                            q.devicePixelRatioF());
}

int TextViewPrivate::characterAt(const QPoint& pos)
{
    if (!q.rect().contains(pos))
        return -1;
    const QPointF devicePixel = (QPointF(pos) + QPointF(0.5, 0.5)) * q.devicePixelRatioF();
    return m_core.characterAt(q.size(), q.devicePixelRatioF(), devicePixel);
}

std::uint64_t TextViewPrivate::submitFrame(QRect wanted)
{
    const std::uint64_t serial = m_channel->submit(m_core.frameRequest(q.size(), q.devicePixelRatioF(), wanted));
    m_submitted.push_back({serial, m_core.content(), wanted});
    setDrawing(true);
    return serial;
}

void TextViewPrivate::adoptNewest()
{
    if (m_channel)
        adopt(m_channel->newest());
}

void TextViewPrivate::adopt(const gl::FinishedFrame& frame)
{
    using Status = gl::FinishedFrame::Status;
    if (frame.serial <= m_frameSerial || frame.serial <= m_probeSerial)
        return;
    // The frames submitted before it will not come: the render thread drew the newest.
    std::uint64_t content = 0;
    QRect wanted;
    while (!m_submitted.empty() && m_submitted.front().serial <= frame.serial) {
        if (m_submitted.front().serial == frame.serial) {
            content = m_submitted.front().content;
            wanted = m_submitted.front().rect;
        }
        m_submitted.pop_front();
    }
    setDrawing(m_frameScheduled || !m_submitted.empty());
    m_frameSerial = frame.serial;
    m_frameContent = content;
    m_frameWanted = wanted;
    const bool hadProblem = m_core.tooLarge();
    if (!m_core.frameAnswered(frame)) {
        giveUpOpenGL(frame.problem);
        return;
    }
    switch (frame.status) {
    case Status::NoOpenGL: return;
    case Status::TooLarge:
        m_frame = QImage();
        m_frameRect = QRect();
        break;
    case Status::Drawn: {
        const QRect before = m_frameRect;
        m_frame = frame.image;
        m_frameRect = frame.image.isNull() ? QRect() : frame.rect;
        if (frame.image.isNull())
            break;
        ++m_frameCount;
        if (m_frameRect == before && !hadProblem) {
            // Only what changed is painted again: at a large size the rest costs the GUI thread
            // and the window system as much as the frame itself.
            const qreal dpr = q.devicePixelRatioF();
            const QRectF changed(QPointF(frame.changed.topLeft()) / dpr, QSizeF(frame.changed.size()) / dpr);
            q.update(changed.toAlignedRect());
            return;
        }
        break;
    }
    }
    q.update();
}

std::uint64_t TextViewPrivate::frameOnTheWay(QRect wanted) const
{
    for (auto it = m_submitted.rbegin(); it != m_submitted.rend(); ++it)
        if (it->content == m_core.content() && it->rect == wanted)
            return it->serial;
    return 0;
}

bool TextViewPrivate::frameIsCurrent(QRect wanted) const
{
    return m_frameSerial != 0 && m_frameContent == m_core.content() && m_frameWanted == wanted;
}

void TextViewPrivate::scheduleFrame()
{
    if (m_frameScheduled)
        return;
    m_frameScheduled = true;
    setDrawing(true);
    QMetaObject::invokeMethod(
        m_frameReceiver.get(), [this] { submitScheduled(); }, Qt::QueuedConnection);
}

void TextViewPrivate::submitScheduled()
{
    m_frameScheduled = false;
    setDrawing(!m_submitted.empty());
    // A hidden view draws when it shows again: its first paint asks for the frame then.
    if (!q.isVisible() || m_core.openGLLost())
        return;
    if (!ensureRenderer())
        return;
    m_core.updateGeometry(false);
    const QRect wanted = visiblePart(q.visibleRegion().boundingRect());
    if (frameIsCurrent(wanted) || frameOnTheWay(wanted))
        return;
    if (wanted.isEmpty()) {
        // Nothing of it shows: there is nothing to draw until something does.
        q.update();
        return;
    }
    submitFrame(wanted);
}

bool TextViewPrivate::ensureFrame(QRect wanted, bool waitForText)
{
    if (!ensureRenderer())
        return false;
    m_core.updateGeometry(waitForText);
    wanted &= QRect(QPoint(0, 0), wholeFrame().size());
    if (!frameIsCurrent(wanted)) {
        if (wanted.isEmpty()) {
            m_frame = QImage();
            m_frameRect = QRect();
            return true;
        }
        std::uint64_t serial = frameOnTheWay(wanted);
        if (!serial)
            serial = submitFrame(wanted);
        adopt(m_channel->waitFor(serial));
        if (!m_channel)
            return false; // OpenGL went away
    }
    return m_frameRect == wanted && !m_frame.isNull();
}

void TextViewPrivate::paint(QPainter& painter, const QRect& exposed, bool picture)
{
    if (!ensureRenderer()) {
        paintMessage(painter, noOpenGLMessage(), true);
        return;
    }
    adoptNewest();
    m_core.updateGeometry(false);
    const QRect wanted = visiblePart(exposed);
    // The frame held is shown while the current one is on its way, when it covers the same part;
    // otherwise the paint waits for the current one.
    const bool showHeld = !picture && (frameIsCurrent(wanted) || (frameOnTheWay(wanted) && m_frameWanted == wanted));
    if (!showHeld && !ensureFrame(wanted, picture) && !m_channel) {
        paintMessage(painter, noOpenGLMessage(), true);
        return;
    }
    const ViewMessage message = m_core.message();
    if (message.covers && m_frame.isNull()) {
        paintMessage(painter, message.text, true);
        return;
    }
    if (!m_frame.isNull()) {
        if (!m_core.face().flag(Property::Transparent))
            painter.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels: a plain copy
        painter.drawImage(QPointF(m_frameRect.topLeft()) / q.devicePixelRatioF(), m_frame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!message.covers && !message.text.isEmpty())
        paintMessage(painter, message.text, false);
}

void TextViewPrivate::paintMessage(QPainter& painter, const QString& message, bool fill)
{
    std::optional<QColor> background;
    if (fill && !m_core.face().flag(Property::Transparent))
        background = m_core.face().color(Property::BackColor);
    drawViewMessage(painter, q.rect(), q.palette().color(QPalette::WindowText), message, background);
}

} // namespace morvex
