#include "TextView.h"

#include "FrameSettings.h"
#include "SavedState.h"
#include "ViewText.h"
#include "gl/GlErrors.h"
#include "gl/TextRenderer.h"

#include <QPainter>
#include <QResizeEvent>

#include <atomic>
#include <cstdio>

// Why frames go through an offscreen framebuffer and a plain widget rather than a
// QOpenGLWidget: a QOpenGLWidget makes its whole top-level window GL-composited, costs
// about three times the CPU per frame here (about 9.5 ms against 2.9 ms for a 313 x 265
// 4x multisampled frame with read-back), and does not stack under sibling widgets or blend
// over its parent the way a plain widget does. The renderer draws into a 4x multisampled
// framebuffer, resolves it and reads the pixels into a premultiplied image; paintEvent paints
// that image, drawing a new frame only when a property change made the cached one stale.

namespace morvex {
namespace {

const QString kUnavailableMessage = QStringLiteral("3D text needs OpenGL 3.3, which is not available here.");

void reportOnce(const QString& line)
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

QColor qtColor(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace

TextView::TextView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, !m_properties.flag(Property::Transparent));
    m_properties.setChangeListener([this](Property p) { propertyChanged(p); });
}

TextView::~TextView() = default;

Variant TextView::getProperty(DispId id)
{
    return m_properties.getProperty(id);
}

void TextView::setProperty(DispId id, const Variant& value)
{
    m_properties.setProperty(id, value);
}

void TextView::restore(std::span<const std::uint8_t> stream)
{
    m_properties.restore(readSavedStateStream(stream));
}

bool TextView::showsInFrame(Property property) const
{
    switch (property) {
    case Property::BackColor:
    case Property::Picture: return !m_properties.flag(Property::Transparent);
    case Property::LightX:
    case Property::LightY:
    case Property::LightZ:
    case Property::Specular: return m_properties.flag(Property::Lighting);
    default: return true;
    }
}

void TextView::propertyChanged(Property property)
{
    if (propertyInfo(property).effect == Effect::Geometry)
        m_meshStale = true;
    if (property == Property::Picture)
        m_pictureStale = true;
    if (property == Property::Transparent)
        setAttribute(Qt::WA_OpaquePaintEvent, !m_properties.flag(Property::Transparent));
    if (!showsInFrame(property))
        return; // kept for when it shows: the light once lighting is on, the picture once opaque
    m_frameStale = true;
    update();
}

QString TextView::faceName() const
{
    return drawnFaceName(m_properties);
}

bool TextView::hasOpenGL()
{
    return ensureRenderer();
}

bool TextView::ensureRenderer()
{
    if (m_renderer)
        return true;
    if (m_glTried)
        return false;
    m_glTried = true;
    try {
        m_renderer = std::make_unique<gl::TextRenderer>();
        return true;
    } catch (const std::exception& e) {
        giveUpOpenGL(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void TextView::giveUpOpenGL(const QString& why)
{
    m_renderer.reset();
    m_glTried = true;
    m_glProblem = why;
    m_frame = QImage();
    reportOnce(QStringLiteral("morvex: the 3D text view shows a message instead of text: ") + why);
}

bool TextView::ensureFrame()
{
    if (!ensureRenderer())
        return false;
    const FrameSettings settings = makeFrameSettings(m_properties, size(), devicePixelRatioF());
    if (!m_frameStale && m_frame.size() == settings.pixelSize)
        return true;
    if (settings.pixelSize.isEmpty()) {
        m_frame = QImage();
        return true;
    }
    try {
        if (m_meshStale) {
            TextMesh mesh;
            try {
                mesh = buildViewMesh(m_properties);
            } catch (const std::exception& e) {
                // Draw nothing rather than stop the host; the next text or font change tries again.
                std::fprintf(stderr, "morvex: cannot build the text's mesh: %s\n", e.what());
            }
            m_renderer->setMesh(mesh);
            m_meshStale = false;
        }
        if (m_pictureStale) {
            m_renderer->setPicture(m_properties.picture());
            m_pictureStale = false;
        }
        m_renderer->render(settings, m_frame);
    } catch (const gl::OpenGLUnavailableError& e) {
        giveUpOpenGL(QString::fromLocal8Bit(e.what()));
        return false;
    }
    m_frameStale = false;
    ++m_frameCount;
    return true;
}

QImage TextView::renderedImage()
{
    return ensureFrame() ? m_frame : QImage();
}

std::size_t TextView::triangleCount() const
{
    return m_renderer ? m_renderer->triangleCount() : 0;
}

std::size_t TextView::vertexCount() const
{
    return m_renderer ? m_renderer->vertexCount() : 0;
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_frameStale = true;
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!ensureFrame()) {
        paintUnavailable(painter);
        return;
    }
    if (m_frame.isNull())
        return;
    if (!m_properties.flag(Property::Transparent))
        painter.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels: a plain copy
    painter.drawImage(QPoint(0, 0), m_frame);
}

void TextView::paintUnavailable(QPainter& painter)
{
    const QRect area = rect();
    if (!m_properties.flag(Property::Transparent))
        painter.fillRect(area, qtColor(m_properties.color(Property::BackColor)));
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, kUnavailableMessage);
}

} // namespace morvex
