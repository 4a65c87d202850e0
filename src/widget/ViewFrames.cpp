#include "widget/TextViewPrivate.h"

#include "gl/GlErrors.h"
#include "scene/CharacterAt.h"
#include "scene/VisiblePart.h"
#include "widget/QtValues.h"
#include "widget/ViewMessages.h"
#include "widget/ViewScene.h"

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
// that image, drawing a new frame only when a property change made the cached one stale.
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

} // namespace

bool TextViewPrivate::ensureRenderer()
{
    if (m_renderer)
        return true;
    if (m_glTried)
        return false;
    m_glTried = true;
    try {
        // No antialiasing is one sample per pixel.
        m_renderer = std::make_unique<gl::TextRenderer>(std::max(1, m_properties.integer(Property::Antialiasing)));
        m_pictureStale = true;
        return true;
    } catch (const std::exception& e) {
        giveUpOpenGL(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void TextViewPrivate::giveUpOpenGL(const QString& why)
{
    m_renderer.reset();
    m_glTried = true;
    m_glProblem = why;
    m_frame = QImage();
    reportOnce(QStringLiteral("the 3D text view shows a message instead of text: ") + why);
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
    return makeFrameSettings(m_properties, q.size(), q.devicePixelRatioF(), m_geometry->centre(),
                             {m_geometry->boundsMin, m_geometry->boundsMax});
}

int TextViewPrivate::characterAt(const QPoint& pos)
{
    if (!q.rect().contains(pos))
        return -1;
    if (m_meshStale)
        updateGeometry(false); // a short text is there at once; a long one once it is built
    const QPointF devicePixel = (QPointF(pos) + QPointF(0.5, 0.5)) * q.devicePixelRatioF();
    return morvex::characterAt(*m_geometry, frameSettings(), devicePixel, m_picking.get());
}

bool TextViewPrivate::ensureFrame(QRect wanted, bool waitForText)
{
    if (!ensureRenderer())
        return false;
    if (m_meshStale)
        updateGeometry(waitForText);
    const FrameSettings settings = frameSettings();
    wanted &= QRect(QPoint(0, 0), settings.pixelSize);
    if (!m_frameStale && !m_frame.isNull() && m_frameRect == wanted)
        return true;
    if (wanted.isEmpty()) {
        m_frame = QImage();
        m_frameRect = QRect();
        return true;
    }
    try {
        if (m_batches)
            m_renderer->setGeometry(m_batches, m_geometryVersion);
        else
            m_renderer->setGeometry(*m_geometry, m_geometryVersion);
        if (m_pictureStale) {
            m_renderer->setPicture(picturePixels(m_properties.picture()));
            m_pictureStale = false;
        }
        m_renderer->render(settings, m_frame, wanted);
    } catch (const gl::FramebufferSizeError& e) {
        // OpenGL works; only this size does not. The renderer stays, and the next frame of a
        // size that fits draws again.
        m_frame = QImage();
        m_frameRect = QRect();
        m_frameStale = true;
        const QString why = QString::fromUtf8(e.what());
        m_sizeProblem = tooLargeMessage(e.width(), e.height(), why);
        const QSize asked(e.width(), e.height());
        if (asked != m_loggedSize) {
            m_loggedSize = asked;
            qCWarning(lcMorvexView).noquote() << "TextView: no frame drawn:" << why;
        }
        return false;
    } catch (const gl::OpenGLUnavailableError& e) {
        giveUpOpenGL(QString::fromLocal8Bit(e.what()));
        return false;
    }
    m_frameRect = wanted;
    m_frameStale = false;
    m_sizeProblem.clear();
    ++m_frameCount;
    return true;
}

void TextViewPrivate::paint(QPainter& painter, const QRect& exposed)
{
    if (!ensureFrame(visiblePart(exposed), false)) {
        paintMessage(painter, m_renderer ? m_sizeProblem : noOpenGLMessage(), true);
        return;
    }
    if (!m_frame.isNull()) {
        if (!m_properties.flag(Property::Transparent))
            painter.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels: a plain copy
        painter.drawImage(QPointF(m_frameRect.topLeft()) / q.devicePixelRatioF(), m_frame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_fontProblem.isEmpty())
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
