#include "quick/QuickTextView.h"

#include "gl/GlErrors.h"
#include "scene/CharacterAt.h"
#include "scene/FrameSettings.h"
#include "viewcore/FailureMessage.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"

#include <algorithm>

#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QtMath>

#include <atomic>
#include <exception>

namespace morvex::quick {
namespace {

// The view's one warning about drawing at all, once per process as the widget's.
void reportOnce(const QString& line)
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        qCWarning(lcMorvexQuick).noquote() << line;
}

QString noSceneGraphOpenGLMessage()
{
    return QStringLiteral("3D text needs Qt Quick to render with OpenGL, which it does not do here.");
}

// A node that owns the texture it shows.
class FrameNode final : public QSGSimpleTextureNode {
public:
    ~FrameNode() override { delete texture(); }
    void show(QSGTexture* texture)
    {
        QSGTexture* previous = this->texture();
        setTexture(texture);
        delete previous;
    }
};

} // namespace

QuickTextView::QuickTextView(QQuickItem* parent)
    : QQuickItem(parent),
      m_face(*this, "TextView3D", [this](Property p) { propertyChanged(p); },
             {{"position", "textPosition"}, {"scale", "textScale"}, {"rotation", "textRotation"}})
{
    setFlag(ItemHasContents, true);
    setImplicitSize(313, 265); // the widget's size hint: the demo's size
}

QuickTextView::~QuickTextView()
{
    if (m_build)
        m_build->cancel();
    if (m_channel)
        m_channel->close(); // before the receiver goes: no notice reaches it after this
}

QString QuickTextView::text() const { return QString::fromStdU16String(m_face.properties().text()); }
QFont QuickTextView::font() const { return qtFont(m_face.properties().font()); }
double QuickTextView::extrusion() const { return m_face.properties().number(Property::Extrusion); }
QColor QuickTextView::foregroundColor() const { return qtColor(m_face.properties().color(Property::ForeColor)); }
QColor QuickTextView::backgroundColor() const { return qtColor(m_face.properties().color(Property::BackColor)); }
QVector3D QuickTextView::lightPosition() const { return m_face.vector(Property::LightX); }
QVector3D QuickTextView::textPosition() const { return m_face.vector(Property::PositionX); }
QVector3D QuickTextView::textScale() const { return m_face.vector(Property::ScaleX); }
QVector3D QuickTextView::textRotation() const { return m_face.vector(Property::AngleX); }
bool QuickTextView::lighting() const { return m_face.properties().flag(Property::Lighting); }
double QuickTextView::specular() const { return m_face.properties().number(Property::Specular); }
Qt::Alignment QuickTextView::alignment() const { return qtAlignment(m_face.properties().integer(Property::Alignment)); }
int QuickTextView::quality() const { return m_face.properties().integer(Property::Quality); }
bool QuickTextView::transparent() const { return m_face.properties().flag(Property::Transparent); }
double QuickTextView::bevelSize() const { return m_face.properties().number(Property::BevelSize); }
double QuickTextView::bevelDepth() const { return m_face.properties().number(Property::BevelDepth); }
int QuickTextView::bevelSegments() const { return m_face.properties().integer(Property::BevelSegments); }
double QuickTextView::smoothAngle() const { return m_face.properties().number(Property::SmoothAngle); }
double QuickTextView::lineSpacing() const { return m_face.properties().number(Property::LineSpacing); }
double QuickTextView::letterSpacing() const { return m_face.properties().number(Property::LetterSpacing); }
double QuickTextView::wrapWidth() const { return m_face.properties().number(Property::WrapWidth); }
bool QuickTextView::fit() const { return m_face.properties().flag(Property::Fit); }
int QuickTextView::antialiasing() const { return m_face.properties().integer(Property::Antialiasing); }

QColor QuickTextView::sideColor() const
{
    const auto color = m_face.properties().optionalColor(Property::SideColor);
    return color ? qtColor(*color) : QColor();
}

void QuickTextView::setText(const QString& text)
{
    m_face.write("text", Property::Text, Variant::string(text.toStdU16String()));
}

void QuickTextView::setFont(const QFont& font)
{
    m_face.write("font", [&] {
        return PropertyFace::Values{{Property::Font, fontValue(font, m_face.properties().font())}};
    });
}

void QuickTextView::setExtrusion(double em) { m_face.write("extrusion", Property::Extrusion, Variant::real(em)); }

void QuickTextView::setForegroundColor(const QColor& color)
{
    m_face.write("foregroundColor", [&] { return PropertyFace::Values{{Property::ForeColor, colorValue(color)}}; });
}

void QuickTextView::setBackgroundColor(const QColor& color)
{
    m_face.write("backgroundColor", [&] { return PropertyFace::Values{{Property::BackColor, colorValue(color)}}; });
}

void QuickTextView::setLightPosition(const QVector3D& v) { m_face.writeVector("lightPosition", Property::LightX, v); }
void QuickTextView::setTextPosition(const QVector3D& v) { m_face.writeVector("textPosition", Property::PositionX, v); }
void QuickTextView::setTextScale(const QVector3D& v) { m_face.writeVector("textScale", Property::ScaleX, v); }
void QuickTextView::setTextRotation(const QVector3D& v) { m_face.writeVector("textRotation", Property::AngleX, v); }
void QuickTextView::setLighting(bool on) { m_face.write("lighting", Property::Lighting, Variant::boolean(on)); }
void QuickTextView::setSpecular(double s) { m_face.write("specular", Property::Specular, Variant::real(s)); }

void QuickTextView::setAlignment(Qt::Alignment alignment)
{
    m_face.write("alignment", [&] { return PropertyFace::Values{{Property::Alignment, alignmentValue(alignment)}}; });
}

void QuickTextView::setQuality(int quality) { m_face.write("quality", Property::Quality, Variant::int32(quality)); }
void QuickTextView::setTransparent(bool on) { m_face.write("transparent", Property::Transparent, Variant::boolean(on)); }
void QuickTextView::setBevelSize(double em) { m_face.write("bevelSize", Property::BevelSize, Variant::real(em)); }
void QuickTextView::setBevelDepth(double em) { m_face.write("bevelDepth", Property::BevelDepth, Variant::real(em)); }
void QuickTextView::setBevelSegments(int n) { m_face.write("bevelSegments", Property::BevelSegments, Variant::int32(n)); }
void QuickTextView::setSmoothAngle(double d) { m_face.write("smoothAngle", Property::SmoothAngle, Variant::real(d)); }
void QuickTextView::setSideColor(const QColor& c) { m_face.write("sideColor", Property::SideColor, optionalColorValue(c)); }
void QuickTextView::setLineSpacing(double f) { m_face.write("lineSpacing", Property::LineSpacing, Variant::real(f)); }
void QuickTextView::setLetterSpacing(double em)
{
    m_face.write("letterSpacing", Property::LetterSpacing, Variant::real(em));
}
void QuickTextView::setWrapWidth(double em) { m_face.write("wrapWidth", Property::WrapWidth, Variant::real(em)); }
void QuickTextView::setFit(bool fit) { m_face.write("fit", Property::Fit, Variant::boolean(fit)); }
void QuickTextView::setAntialiasing(int samples)
{
    m_face.write("antialiasing", Property::Antialiasing, Variant::int32(samples));
}

void QuickTextView::propertyChanged(Property property)
{
    if (propertyInfo(property).effect == Effect::Geometry) {
        // The frame goes stale once the new geometry is there: until a background build
        // finishes, the frame drawn last still shows what is drawn.
        m_meshStale = true;
        if (m_build)
            std::exchange(m_build, nullptr)->cancel();
    } else {
        m_frameStale = true;
    }
    requestFrame();
}

void QuickTextView::requestFrame()
{
    polish();
    update();
}

void QuickTextView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_frameStale = true;
        requestFrame();
    }
}

void QuickTextView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        m_frameStale = true;
        if (value.window)
            requestFrame();
    }
}

bool QuickTextView::drawsWithOpenGL()
{
    // The window's own renderer once its scene graph runs; before that, what it is set up for.
    QSGRendererInterface::GraphicsApi api = QSGRendererInterface::Unknown;
    if (QSGRendererInterface* renderer = window() ? window()->rendererInterface() : nullptr)
        api = renderer->graphicsApi();
    if (api == QSGRendererInterface::Unknown)
        api = QQuickWindow::graphicsApi();
    return api == QSGRendererInterface::OpenGL;
}

bool QuickTextView::ensureRenderer()
{
    if (m_channel)
        return true;
    if (m_glTried)
        return false;
    m_glTried = true;
    QString why;
    try {
        m_renderThread = gl::RenderThread::instance();
        m_channel = m_renderThread->open(m_frameReceiver.get());
        const gl::FinishedFrame answer =
            m_channel->probe(gl::samplesPerPixel(m_face.properties().integer(Property::Antialiasing)));
        m_adopted = m_submitted = answer.serial;
        if (answer.status != gl::FinishedFrame::Status::NoOpenGL)
            return true;
        why = answer.problem;
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (m_channel)
        std::exchange(m_channel, nullptr)->close();
    m_renderThread.reset();
    reportOnce(QStringLiteral("TextView3D shows a message instead of text: ") + why);
    setProblem(QStringLiteral("3D text needs OpenGL 3.3, which is not available here."));
    return false;
}

void QuickTextView::setProblem(const QString& problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

FrameSettings QuickTextView::frameSettings() const
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize logical(qCeil(width()), qCeil(height()));
    return makeFrameSettings(sceneState(m_face.properties()), logical, ratio, m_geometry->centre(),
                             {m_geometry->boundsMin, m_geometry->boundsMax});
}

void QuickTextView::updateGeometry(bool waitForText)
{
    if (m_build) {
        if (!waitForText)
            return; // the frame keeps the geometry it has until the build is in
        std::exchange(m_build, nullptr)->cancel();
    }
    TextShape shape = viewTextShape(m_face.properties());
    if (!waitForText && buildsInBackground(shape)) {
        const QPointer<QuickTextView> self(this);
        m_build = GeometryBuild::start(std::move(shape), [self](const std::shared_ptr<GeometryBuild>& build) {
            if (self && self->m_build == build) {
                self->m_build.reset();
                self->takeGeometry(build->outcome());
                self->requestFrame();
            }
        });
        return;
    }
    takeGeometry(buildGeometryOutcome(shape));
}

void QuickTextView::takeGeometry(const GeometryOutcome& built)
{
    if (built.kind == GeometryOutcome::Kind::Cancelled)
        return; // a newer build follows
    m_meshStale = false;
    m_frameStale = true;
    ++m_geometryVersion;
    if (built.kind == GeometryOutcome::Kind::Built) {
        m_geometry = built.geometry;
        m_batches = built.batches;
        m_picking = built.picking;
        m_buildProblem.clear();
        return;
    }
    // Draw nothing rather than stop the program; the next change of shape tries again.
    m_geometry = std::make_shared<const TextGeometry>();
    m_batches.reset();
    m_picking.reset();
    if (m_buildProblem != built.message)
        qCWarning(lcMorvexQuick).noquote() << "TextView3D: cannot build the text's geometry:" << built.message;
    m_buildProblem = built.message;
}

void QuickTextView::drawMessage(const QString& message)
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize logical(qMax(1, qCeil(width())), qMax(1, qCeil(height())));
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) { // too large to hold: the item stays empty
        m_frame = QImage();
        update();
        return;
    }
    image.setDevicePixelRatio(ratio);
    image.fill(transparent() ? QColor(Qt::transparent) : backgroundColor());
    QPainter painter(&image);
    const QRect area(QPoint(0, 0), logical);
    painter.setPen(QPen(QColor(Qt::black), 1, Qt::DashLine));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message);
    painter.end();
    m_frame = image;
    m_imageNew = true;
    m_frameStale = true; // drawn again as text once it can be
    update();
}

void QuickTextView::updatePolish()
{
    if (!window() || width() <= 0 || height() <= 0)
        return;
    if (!drawsWithOpenGL()) {
        reportOnce(QStringLiteral("TextView3D shows a message instead of text: Qt Quick does not render "
                                  "with OpenGL here (QSG_RHI_BACKEND or QQuickWindow::setGraphicsApi)"));
        setProblem(noSceneGraphOpenGLMessage());
        drawMessage(m_problem);
        return;
    }
    if (!ensureRenderer()) {
        drawMessage(m_problem);
        return;
    }
    if (m_meshStale)
        updateGeometry(false);
    if (!m_frameStale && (!m_frame.isNull() || m_submitted > m_adopted))
        return;
    gl::FrameRequest request;
    request.settings = frameSettings();
    request.visibleRect = QRect(QPoint(0, 0), request.settings.pixelSize);
    request.geometry = m_geometry;
    request.batches = m_batches;
    request.geometryVersion = m_geometryVersion;
    request.pictureVersion = 1; // the item has no background picture
    request.samples = gl::samplesPerPixel(m_face.properties().integer(Property::Antialiasing));
    // Drawn on the render thread; adoptNewest takes it when it is back.
    m_submitted = m_channel->submit(std::move(request));
    m_frameStale = false;
}

void QuickTextView::adoptNewest()
{
    if (!m_channel)
        return;
    const gl::FinishedFrame frame = m_channel->newest();
    if (frame.serial <= m_adopted)
        return;
    m_adopted = frame.serial;
    using Status = gl::FinishedFrame::Status;
    if (frame.status == Status::NoOpenGL) {
        std::exchange(m_channel, nullptr)->close();
        m_renderThread.reset();
        reportOnce(QStringLiteral("TextView3D shows a message instead of text: ") + frame.problem);
        setProblem(QStringLiteral("3D text needs OpenGL 3.3, which is not available here."));
        drawMessage(m_problem);
        return;
    }
    if (frame.status == Status::TooLarge) {
        setProblem(QStringLiteral("Too large to draw: %1 x %2 pixels.\n%3")
                       .arg(frame.asked.width())
                       .arg(frame.asked.height())
                       .arg(frame.problem));
        drawMessage(m_problem);
        m_frameStale = frame.serial < m_submitted; // a newer frame is still on its way
        return;
    }
    if (frame.image.isNull())
        return;
    setProblem(m_buildProblem.isEmpty() ? QString() : QStringLiteral("Cannot draw the text: ") + m_buildProblem);
    m_frame = frame.image;
    if (!m_buildProblem.isEmpty()) {
        QPainter painter(&m_frame);
        painter.setPen(QColor(Qt::black));
        painter.drawText(QRectF(8, 8, width() - 16, height() - 16), Qt::AlignCenter | Qt::TextWordWrap, m_problem);
    }
    m_imageNew = true;
    ++m_frameCount;
    update();
    emit frameDrawn();
}

QSGNode* QuickTextView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<FrameNode*>(old);
    if (m_frame.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new FrameNode;
        m_imageNew = true;
    }
    if (m_imageNew) {
        const QQuickWindow::CreateTextureOptions options =
            transparent() ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::CreateTextureOptions();
        node->show(window()->createTextureFromImage(m_frame, options));
        m_imageNew = false;
    }
    node->setRect(QRectF(QPointF(0, 0), QSizeF(m_frame.size()) / m_frame.devicePixelRatio()));
    return node;
}

int QuickTextView::characterAt(qreal x, qreal y)
{
    if (!(x >= 0 && y >= 0 && x < width() && y < height()))
        return -1;
    if (m_meshStale)
        updateGeometry(false); // a short text is there at once; a long one once it is built
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return morvex::characterAt(*m_geometry, frameSettings(), QPointF(x, y) * ratio, m_picking.get());
}

bool QuickTextView::saveMesh(const QString& path)
{
    QString message;
    try {
        TextFileOptions options;
        options.setFaceColor(foregroundColor());
        options.setSideColor(qtColor(m_face.properties().sideColor()));
        buildText(textDescription(m_face.properties())).save(path, options);
        return true;
    } catch (...) {
        message = currentFailureMessage();
    }
    qCWarning(lcMorvexQuick).noquote() << "TextView3D: saveMesh failed:" << message;
    return false;
}

} // namespace morvex::quick
