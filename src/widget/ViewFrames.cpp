#include "widget/TextViewPrivate.h"

#include "gl/GlErrors.h"
#include "scene/CharacterAt.h"
#include "scene/VisiblePart.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewScene.h"
#include "widget/ViewMessages.h"

#include <algorithm>

#include <QPainter>

#include <atomic>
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

void reportOnce(const QString& line)
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        qCWarning(lcMorvexView).noquote() << line;
}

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
    const gl::FinishedFrame answer =
        m_channel->probe(gl::samplesPerPixel(m_properties.integer(Property::Antialiasing)));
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
    m_glProblem = why;
    m_frame = QImage();
    m_frameRect = QRect();
    reportOnce(QStringLiteral("the 3D text view shows a message instead of text: ") + why);
    q.update();
}

QRect TextViewPrivate::wholeFrame() const
{
    return QRect(QPoint(0, 0), makeFrameSettings(m_properties, q.size(), q.devicePixelRatioF()).pixelSize);
}

QRect TextViewPrivate::visiblePart(const QRect& exposed) const
{
    return visibleFramePart(q.visibleRegion().boundingRect(), exposed, q.size(), wholeFrame().size(),
                            q.devicePixelRatioF());
}

FrameSettings TextViewPrivate::frameSettings() const
{
    const TextGeometry& geometry = *m_geometry.geometry();
    return makeFrameSettings(m_properties, q.size(), q.devicePixelRatioF(), geometry.centre(),
                             {geometry.boundsMin, geometry.boundsMax});
}

int TextViewPrivate::characterAt(const QPoint& pos)
{
    if (!q.rect().contains(pos))
        return -1;
    updateGeometry(false); // a short text is there at once; a long one once it is built
    const QPointF devicePixel = (QPointF(pos) + QPointF(0.5, 0.5)) * q.devicePixelRatioF();
    return morvex::characterAt(*m_geometry.geometry(), frameSettings(), devicePixel, m_geometry.picking().get());
}

std::uint64_t TextViewPrivate::submitFrame(QRect wanted)
{
    gl::FrameRequest request;
    request.settings = frameSettings();
    request.visibleRect = wanted;
    request.geometry = m_geometry.geometry();
    request.batches = m_geometry.batches();
    request.geometryVersion = m_geometry.version();
    if (m_pictureStale) {
        const PicturePixels pixels = picturePixels(m_properties.picture());
        std::shared_ptr<gl::OwnedPicture> picture;
        if (!pixels.empty()) {
            picture = std::make_shared<gl::OwnedPicture>();
            picture->width = pixels.width;
            picture->height = pixels.height;
            picture->pixels.assign(pixels.pixels, pixels.pixels + std::size_t(pixels.width) * pixels.height);
        }
        m_picture = std::move(picture);
        ++m_pictureVersion;
        m_pictureStale = false;
    }
    request.picture = m_picture;
    request.pictureVersion = m_pictureVersion;
    request.samples = gl::samplesPerPixel(m_properties.integer(Property::Antialiasing));
    const std::uint64_t serial = m_channel->submit(std::move(request));
    m_submitted.push_back({serial, m_content, wanted});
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
    switch (frame.status) {
    case Status::NoOpenGL: giveUpOpenGL(frame.problem); return;
    case Status::TooLarge: {
        // OpenGL works; only this size does not. The next frame of a size that fits draws again.
        m_frame = QImage();
        m_frameRect = QRect();
        m_sizeProblem = tooLargeMessage(frame.asked.width(), frame.asked.height(), frame.problem);
        if (frame.asked != m_loggedSize) {
            m_loggedSize = frame.asked;
            qCWarning(lcMorvexView).noquote() << "TextView: no frame drawn:" << frame.problem;
        }
        break;
    }
    case Status::Drawn: {
        const QRect before = m_frameRect;
        m_frame = frame.image;
        m_frameRect = frame.image.isNull() ? QRect() : frame.rect;
        const bool hadProblem = !m_sizeProblem.isEmpty();
        m_sizeProblem.clear();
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
        if (it->content == m_content && it->rect == wanted)
            return it->serial;
    return 0;
}

bool TextViewPrivate::frameIsCurrent(QRect wanted) const
{
    return m_frameSerial != 0 && m_frameContent == m_content && m_frameWanted == wanted;
}

void TextViewPrivate::frameChanged()
{
    ++m_content;
    scheduleFrame();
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
    if (!q.isVisible() || !m_glProblem.isEmpty())
        return;
    if (!ensureRenderer())
        return;
    updateGeometry(false);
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
    updateGeometry(waitForText);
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
    updateGeometry(false);
    const QRect wanted = visiblePart(exposed);
    // The frame held is shown while the current one is on its way, when it covers the same part;
    // otherwise the paint waits for the current one.
    const bool showHeld = !picture && (frameIsCurrent(wanted) || (frameOnTheWay(wanted) && m_frameWanted == wanted));
    if (!showHeld && !ensureFrame(wanted, picture) && !m_channel) {
        paintMessage(painter, noOpenGLMessage(), true);
        return;
    }
    if (!m_sizeProblem.isEmpty() && m_frame.isNull()) {
        paintMessage(painter, m_sizeProblem, true);
        return;
    }
    if (!m_frame.isNull()) {
        if (!m_properties.flag(Property::Transparent))
            painter.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels: a plain copy
        painter.drawImage(QPointF(m_frameRect.topLeft()) / q.devicePixelRatioF(), m_frame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_geometry.fontProblem().isEmpty())
        paintMessage(painter, noFontMessage(), false);
}

void TextViewPrivate::paintMessage(QPainter& painter, const QString& message, bool fill)
{
    std::optional<QColor> background;
    if (fill && !m_properties.flag(Property::Transparent))
        background = qtColor(m_properties.color(Property::BackColor));
    drawViewMessage(painter, q.rect(), q.palette().color(QPalette::WindowText), message, background);
}

} // namespace morvex
