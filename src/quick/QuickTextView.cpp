#include "quick/QuickTextView.h"

#include "quick/QuickFrameNode.h"

#include "gl/GlErrors.h"
#include "scene/CharacterAt.h"
#include "scene/FrameSettings.h"
#include "viewcore/FailureMessage.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"

#include <algorithm>

#include <QGuiApplication>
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

// The graphics API Qt Quick renders a window with, as a reader knows it.
QString graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software: return QStringLiteral("its software renderer");
    case QSGRendererInterface::OpenVG: return QStringLiteral("OpenVG");
    case QSGRendererInterface::Direct3D11: return QStringLiteral("Direct3D 11");
    case QSGRendererInterface::Vulkan: return QStringLiteral("Vulkan");
    case QSGRendererInterface::Metal: return QStringLiteral("Metal");
    case QSGRendererInterface::Null: return QStringLiteral("its null renderer, which draws nothing");
    default: return QStringLiteral("a graphics API other than OpenGL");
    }
}

// The item's notice: the words on a light plate with a dark rim, so that they read on any
// background, over the item's background when it covers the item, over the frame otherwise.
QImage noticeImage(const QString& message, QSize logical, qreal ratio, const QColor& background)
{
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image; // too large to hold: no notice
    image.setDevicePixelRatio(ratio);
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = QRect(QPoint(0, 0), logical).adjusted(10, 10, -10, -10);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QRect words = painter.fontMetrics().boundingRect(area, flags, message);
    const QRectF plate = QRectF(words.adjusted(-6, -4, 6, 4)).intersected(QRectF(QPoint(0, 0), logical).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(255, 255, 240, 240));
    painter.drawRoundedRect(plate, 4, 4);
    painter.setPen(QColor(Qt::black));
    painter.drawText(area, flags, message);
    return image;
}

// The item's nodes: the frame drawn with OpenGL (when Qt Quick renders with it), and a notice
// over it.
class ViewNode final : public QSGNode {
public:
    QuickFrameNode* frame = nullptr;
    QSGSimpleTextureNode* notice = nullptr;
    std::unique_ptr<QSGTexture> noticeTexture;

    ~ViewNode() override
    {
        // The notice node is a child, destroyed after this: it does not touch its texture then.
        noticeTexture.reset();
    }
};

} // namespace

QuickTextView::QuickTextView(QQuickItem* parent)
    : QQuickItem(parent),
      m_face(*this, "TextView3D", [this](Property p) { propertyChanged(p); },
             {{"position", "textPosition"}, {"scale", "textScale"}, {"rotation", "textRotation"}})
{
    m_reports = std::make_shared<FrameReports>();
    m_reports->setNotice(m_frameReceiver.get());
    // A font that became available brings back a text that had none.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] {
            if (m_geometry.fontsChanged())
                requestFrame();
        });
    }
    setFlag(ItemHasContents, true);
    setImplicitSize(313, 265); // the widget's size hint: the demo's size
}

QuickTextView::~QuickTextView()
{
    m_reports->setNotice(nullptr); // before the receiver goes: no notice reaches it after this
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
bool QuickTextView::monochrome() const { return m_face.properties().flag(Property::Monochrome); }
int QuickTextView::colorPalette() const { return m_face.properties().integer(Property::Palette); }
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
void QuickTextView::setMonochrome(bool monochrome)
{
    m_face.write("monochrome", Property::Monochrome, Variant::boolean(monochrome));
}
void QuickTextView::setColorPalette(int palette) { m_face.write("colorPalette", Property::Palette, Variant::int32(palette)); }
void QuickTextView::setAntialiasing(int samples)
{
    m_face.write("antialiasing", Property::Antialiasing, Variant::int32(samples));
}

void QuickTextView::propertyChanged(Property property)
{
    if (propertyInfo(property).effect == Effect::Geometry) {
        // The frame goes stale once the new geometry is there: until a background build
        // finishes, the frame drawn last still shows what is drawn.
        m_geometry.invalidate();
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
    const TextGeometry& geometry = *m_geometry.geometry();
    return makeFrameSettings(sceneState(m_face.properties()), logical, ratio, geometry.centre(),
                             {geometry.boundsMin, geometry.boundsMax});
}

void QuickTextView::updateGeometry(bool waitForText)
{
    if (m_geometry.update([this] { return viewTextShape(m_face.properties()); }, waitForText))
        m_frameStale = true;
}

void QuickTextView::geometryBuilt()
{
    m_frameStale = true;
    requestFrame();
}

void QuickTextView::geometryFailed(const GeometryOutcome& outcome, bool repeated)
{
    // Drawn as nothing, with the reason over it; the next change of shape (or a font added,
    // when there was none) tries again.
    if (repeated)
        return;
    if (outcome.kind == GeometryOutcome::Kind::NoFont)
        qCWarning(lcMorvexQuick).noquote() << "TextView3D: no font could be loaded:" << outcome.message;
    else
        qCWarning(lcMorvexQuick).noquote() << "TextView3D: cannot build the text's geometry:" << outcome.message;
}

void QuickTextView::showNotice(const QString& message, bool covering)
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize logical(qMax(1, qCeil(width())), qMax(1, qCeil(height())));
    const QColor background = !covering || transparent() ? QColor() : backgroundColor();
    m_notice = noticeImage(message, logical, ratio, background);
    m_noticeNew = true;
    update();
}

void QuickTextView::clearNotice()
{
    if (m_notice.isNull())
        return;
    m_notice = QImage();
    update();
}

void QuickTextView::updatePolish()
{
    if (!window() || width() <= 0 || height() <= 0)
        return;
    m_drawsWithOpenGL = drawsWithOpenGL();
    if (!m_drawsWithOpenGL) {
        QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        if (QSGRendererInterface* renderer = window()->rendererInterface())
            api = renderer->graphicsApi();
        QString cause = QStringLiteral("Qt Quick renders this window with %1").arg(graphicsApiName(api));
        // Who chose it, when the environment did.
        for (const char* variable : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
            if (qEnvironmentVariableIsSet(variable))
                cause += QStringLiteral(" (%1=%2)").arg(QLatin1String(variable), qEnvironmentVariable(variable));
        }
        reportOnce(QStringLiteral("TextView3D shows a message instead of text: it draws with OpenGL, and ") + cause +
                   QStringLiteral("; QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL) chooses OpenGL"));
        setProblem(QStringLiteral("3D text needs Qt Quick to render with OpenGL. ") + cause + QLatin1Char('.'));
        showNotice(m_problem, true);
        return;
    }
    if (m_glFailed) {
        showNotice(m_problem, true);
        return;
    }
    updateGeometry(false);
    if (!m_frameStale && m_requestSerial != 0)
        return;
    gl::FrameRequest request;
    request.settings = frameSettings();
    request.visibleRect = QRect(QPoint(0, 0), request.settings.pixelSize);
    request.geometry = m_geometry.geometry();
    request.batches = m_geometry.batches();
    request.geometryVersion = m_geometry.version();
    request.pictureVersion = 1; // the item has no background picture
    request.samples = gl::samplesPerPixel(m_face.properties().integer(Property::Antialiasing));
    // Drawn on Qt Quick's render thread once the scene graph has it; adoptNewest hears of it.
    m_request = std::move(request);
    ++m_requestSerial;
    m_frameStale = false;
    update();
}

void QuickTextView::adoptNewest()
{
    const gl::FinishedFrame answer = m_reports->newest();
    const std::uint64_t drawn = m_reports->drawnCount();
    const bool newFrames = drawn > m_drawnSeen;
    m_drawnSeen = drawn;
    if (answer.serial > m_adopted) {
        m_adopted = answer.serial;
        using Status = gl::FinishedFrame::Status;
        if (answer.status == Status::NoOpenGL) {
            m_glFailed = true;
            reportOnce(QStringLiteral("TextView3D shows a message instead of text: ") + answer.problem);
            setProblem(QStringLiteral("3D text cannot draw with Qt Quick's OpenGL context here: ") + answer.problem);
            showNotice(m_problem, true);
        } else if (answer.status == Status::TooLarge) {
            setProblem(QStringLiteral("Too large to draw: %1 x %2 pixels.\n%3")
                           .arg(answer.asked.width())
                           .arg(answer.asked.height())
                           .arg(answer.problem));
            showNotice(m_problem, true);
        } else if (!m_geometry.problem().isEmpty()) {
            setProblem(QStringLiteral("Cannot draw the text: ") + m_geometry.problem());
            showNotice(m_problem, false);
        } else {
            setProblem(QString());
            clearNotice();
        }
    }
    if (newFrames) {
        m_frameCount = drawn;
        emit frameDrawn();
    }
}

QSGNode* QuickTextView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* root = static_cast<ViewNode*>(old);
    if (!root)
        root = new ViewNode;
    const QRectF rect(0, 0, width(), height());
    if (m_drawsWithOpenGL && !m_glFailed && m_requestSerial != 0) {
        if (!root->frame) {
            root->frame = new QuickFrameNode(window(), m_reports);
            root->prependChildNode(root->frame);
        }
        if (root->frame->requestSerial() != m_requestSerial)
            root->frame->setRequest(m_request, m_requestSerial, transparent());
        root->frame->setRect(rect, window()->effectiveDevicePixelRatio());
    } else if (root->frame) {
        root->removeChildNode(root->frame);
        delete std::exchange(root->frame, nullptr);
    }
    if (m_notice.isNull()) {
        if (root->notice) {
            root->removeChildNode(root->notice);
            delete std::exchange(root->notice, nullptr);
            root->noticeTexture.reset();
        }
        return root;
    }
    if (!root->notice) {
        root->notice = new QSGSimpleTextureNode;
        root->appendChildNode(root->notice);
        m_noticeNew = true;
    }
    if (m_noticeNew) {
        // Made once for each notice: a notice is not a frame.
        std::unique_ptr<QSGTexture> texture(
            window()->createTextureFromImage(m_notice, QQuickWindow::TextureHasAlphaChannel));
        root->notice->setTexture(texture.get());
        root->noticeTexture = std::move(texture);
        m_noticeNew = false;
    }
    root->notice->setRect(QRectF(QPointF(0, 0), QSizeF(m_notice.size()) / m_notice.devicePixelRatio()));
    return root;
}

int QuickTextView::characterAt(qreal x, qreal y)
{
    if (!(x >= 0 && y >= 0 && x < width() && y < height()))
        return -1;
    updateGeometry(false); // a short text is there at once; a long one once it is built
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return morvex::characterAt(*m_geometry.geometry(), frameSettings(), QPointF(x, y) * ratio,
                               m_geometry.picking().get());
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
