/*
 * The Qt Quick item that draws the 3D text. Its getters and setters pass straight to the core's
 * property face, and the hook handed to the core calls requestFrame, which polishes and updates
 * the item. updatePolish checks that the window renders with OpenGL, asks the core for a frame
 * request and bumps a serial. updatePaintNode hands that request to a QuickFrameNode under a
 * ViewNode, with a texture node on top for the core's message. The frame receiver calls
 * adoptNewest with what the render thread drew, and adoptNewest takes each newer answer once,
 * records a lost context and emits frameDrawn.
 */
#include "quick/QuickTextView.h"

#include "quick/QuickFrameNode.h"
#include "quick/QuickLogging.h"

#include "viewcore/FailureMessage.h"

#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QtMath>

namespace morvex::quick {
namespace {

// The graphics API Qt Quick renders a window with, as a reader knows it.
QString graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    // The one caller asks only when the window does not draw with OpenGL, so OpenGL has no case
    // here; any API without a case, Unknown included, gets the default phrase.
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
    // QSize times a ratio rounds each side: 313 x 265 logical at ratio 1.5 gives a 470 x 398
    // image. A null image (a failed allocation, or an empty size) returns at once.
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image; // too large to hold: no notice
    // With the ratio set, the painter works in logical pixels, so the margins and padding below
    // are logical and stay the same size on any screen.
    image.setDevicePixelRatio(ratio);
    // An invalid background leaves the image transparent, so the frame drawn under the notice
    // shows through around the plate.
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 10-pixel margin on each side: at 313 x 265 the words may use (10, 10) to (303, 255).
    const QRect area = QRect(QPoint(0, 0), logical).adjusted(10, 10, -10, -10);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // Measured with the same flags that drawText uses below, so the plate wraps and centres
    // exactly as the words do.
    const QRect words = painter.fontMetrics().boundingRect(area, flags, message);
    // The plate pads the words by 6 across and 4 down, then is clipped 1 pixel inside the image so
    // its 1-pixel rim stays visible. Words at (100, 120) sized 113 x 25 give a plate at (94, 116)
    // sized 125 x 33.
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
    // The texture node keeps only a raw pointer, so this owns the current notice's texture until a
    // new notice replaces it or the notice goes.
    std::unique_ptr<QSGTexture> noticeTexture;

    ~ViewNode() override
    {
        // The notice node is a child, destroyed after this: it does not touch its texture then.
        noticeTexture.reset();
    }
};

} // namespace

// The core gets this item, the element name and category for its warnings, the hooks (the first
// one requests a frame), and pairs of names that map position, scale and rotation onto
// textPosition, textScale and textRotation.
QuickTextView::QuickTextView(QQuickItem* parent)
    : QQuickItem(parent),
      m_core(*this, "TextView3D", lcMorvexQuick, {[this] { requestFrame(); }, {}},
             {{"position", "textPosition"}, {"scale", "textScale"}, {"rotation", "textRotation"}})
{
    // Each frame node gets this shared object (see updatePaintNode). Giving it the receiver lets
    // reports from the render thread reach adoptNewest.
    m_reports = std::make_shared<FrameReports>();
    m_reports->setNotice(m_frameReceiver.get());
    // Without this flag Qt Quick never calls updatePaintNode, and neither the frame nor the notice
    // would show.
    setFlag(ItemHasContents, true);
    setImplicitSize(313, 265); // the widget's size hint: the demo's size
}

QuickTextView::~QuickTextView()
{
    m_reports->setNotice(nullptr); // before the receiver goes: no notice reaches it after this
}

QString QuickTextView::text() const { return m_core.face().text(); }
QFont QuickTextView::font() const { return m_core.face().font(); }
double QuickTextView::extrusion() const { return m_core.face().number(Property::Extrusion); }
QColor QuickTextView::foregroundColor() const { return m_core.face().color(Property::ForeColor); }
QColor QuickTextView::backgroundColor() const { return m_core.face().color(Property::BackColor); }
QVector3D QuickTextView::lightPosition() const { return m_core.face().vector(Property::LightX); }
QVector3D QuickTextView::textPosition() const { return m_core.face().vector(Property::PositionX); }
QVector3D QuickTextView::textScale() const { return m_core.face().vector(Property::ScaleX); }
QVector3D QuickTextView::textRotation() const { return m_core.face().vector(Property::AngleX); }
bool QuickTextView::lighting() const { return m_core.face().flag(Property::Lighting); }
double QuickTextView::specular() const { return m_core.face().number(Property::Specular); }
Qt::Alignment QuickTextView::alignment() const { return m_core.face().alignment(); }
int QuickTextView::quality() const { return m_core.face().integer(Property::Quality); }
bool QuickTextView::isTransparent() const { return m_core.face().flag(Property::Transparent); }
double QuickTextView::bevelSize() const { return m_core.face().number(Property::BevelSize); }
double QuickTextView::bevelDepth() const { return m_core.face().number(Property::BevelDepth); }
int QuickTextView::bevelSegments() const { return m_core.face().integer(Property::BevelSegments); }
double QuickTextView::smoothAngle() const { return m_core.face().number(Property::SmoothAngle); }
double QuickTextView::lineSpacing() const { return m_core.face().number(Property::LineSpacing); }
double QuickTextView::letterSpacing() const { return m_core.face().number(Property::LetterSpacing); }
double QuickTextView::wrapWidth() const { return m_core.face().number(Property::WrapWidth); }
bool QuickTextView::fit() const { return m_core.face().flag(Property::Fit); }
int QuickTextView::antialiasing() const { return m_core.face().integer(Property::Antialiasing); }
bool QuickTextView::monochrome() const { return m_core.face().flag(Property::Monochrome); }
int QuickTextView::colorPalette() const { return m_core.face().integer(Property::Palette); }
QColor QuickTextView::sideColor() const { return m_core.face().sideColor(); }

void QuickTextView::setText(const QString& text) { m_core.face().setText(text); }
void QuickTextView::setFont(const QFont& font) { m_core.face().setFont(font); }
// Each write passes the QML property name, so a refused value's warning names the property as QML
// writes it.
void QuickTextView::setExtrusion(double em) { m_core.face().write("extrusion", Property::Extrusion, Variant::real(em)); }
void QuickTextView::setForegroundColor(const QColor& c) { m_core.face().setColor("foregroundColor", Property::ForeColor, c); }
void QuickTextView::setBackgroundColor(const QColor& c) { m_core.face().setColor("backgroundColor", Property::BackColor, c); }
void QuickTextView::setLightPosition(const QVector3D& v) { m_core.face().setVector("lightPosition", Property::LightX, v); }
void QuickTextView::setTextPosition(const QVector3D& v) { m_core.face().setVector("textPosition", Property::PositionX, v); }
void QuickTextView::setTextScale(const QVector3D& v) { m_core.face().setVector("textScale", Property::ScaleX, v); }
void QuickTextView::setTextRotation(const QVector3D& v) { m_core.face().setVector("textRotation", Property::AngleX, v); }
void QuickTextView::setLighting(bool on) { m_core.face().write("lighting", Property::Lighting, Variant::boolean(on)); }
void QuickTextView::setSpecular(double s) { m_core.face().write("specular", Property::Specular, Variant::real(s)); }
void QuickTextView::setAlignment(Qt::Alignment alignment) { m_core.face().setAlignment(alignment); }
void QuickTextView::setQuality(int q) { m_core.face().write("quality", Property::Quality, Variant::int32(q)); }
void QuickTextView::setTransparent(bool on) { m_core.face().write("transparent", Property::Transparent, Variant::boolean(on)); }
void QuickTextView::setBevelSize(double em) { m_core.face().write("bevelSize", Property::BevelSize, Variant::real(em)); }
void QuickTextView::setBevelDepth(double em) { m_core.face().write("bevelDepth", Property::BevelDepth, Variant::real(em)); }
void QuickTextView::setBevelSegments(int n) { m_core.face().write("bevelSegments", Property::BevelSegments, Variant::int32(n)); }
void QuickTextView::setSmoothAngle(double d) { m_core.face().write("smoothAngle", Property::SmoothAngle, Variant::real(d)); }
void QuickTextView::setSideColor(const QColor& c) { m_core.face().setSideColor(c); }
void QuickTextView::setLineSpacing(double f) { m_core.face().write("lineSpacing", Property::LineSpacing, Variant::real(f)); }
void QuickTextView::setLetterSpacing(double em)
{
    m_core.face().write("letterSpacing", Property::LetterSpacing, Variant::real(em));
}
void QuickTextView::setWrapWidth(double em) { m_core.face().write("wrapWidth", Property::WrapWidth, Variant::real(em)); }
void QuickTextView::setFit(bool fit) { m_core.face().write("fit", Property::Fit, Variant::boolean(fit)); }
void QuickTextView::setMonochrome(bool on) { m_core.face().write("monochrome", Property::Monochrome, Variant::boolean(on)); }
void QuickTextView::setColorPalette(int n) { m_core.face().write("colorPalette", Property::Palette, Variant::int32(n)); }
void QuickTextView::setAntialiasing(int samples)
{
    m_core.face().write("antialiasing", Property::Antialiasing, Variant::int32(samples));
}

void QuickTextView::requestFrame()
{
    // polish runs updatePolish before the next sync to build the request, and update runs
    // updatePaintNode to hand it over; a notice change needs only update.
    polish();
    update();
}

void QuickTextView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a change of size alters the frame's pixels; a move alone draws nothing new.
    if (newGeometry.size() != oldGeometry.size()) {
        m_core.sizeChanged();
        requestFrame();
    }
}

void QuickTextView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Any scene change, including removal from a window, drops the old window's signal, so a
    // window the item has left cannot reach it.
    if (change == ItemSceneChange) {
        disconnect(m_sceneGraphMade);
        m_sceneGraphMade = {};
    }
    if (change == ItemSceneChange && value.window) {
        // A context made again (the scene graph's, after it was lost, or a new window's) may
        // draw where the one before could not.
        m_sceneGraphMade = connect(value.window, &QQuickWindow::sceneGraphInitialized, this, [this] {
            if (m_core.openGLLost()) {
                m_core.openGLBack();
                requestFrame();
            }
        }, Qt::QueuedConnection);
        // A new window gets a fresh try at once; if it fails too, the next answer marks OpenGL
        // lost again.
        if (m_core.openGLLost())
            m_core.openGLBack();
    }
    // A new scene or pixel ratio changes the frame's pixel size. A frame is asked for only with a
    // window, since updatePolish returns early without one.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        m_core.sizeChanged();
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
    // Unknown means no scene graph answers yet (no renderer, or it cannot tell), so the window's
    // configured API decides.
    if (api == QSGRendererInterface::Unknown)
        api = QQuickWindow::graphicsApi();
    return api == QSGRendererInterface::OpenGL;
}

void QuickTextView::setProblem(const QString& problem)
{
    // The comparison keeps problemChanged to real changes; repeated polishes with the same message
    // stay silent.
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

QSize QuickTextView::logicalSize() const
{
    // Rounds up, so a 100.2-wide item gets a 101-pixel-wide frame and no fraction is left undrawn.
    return QSize(qCeil(width()), qCeil(height()));
}

double QuickTextView::pixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

void QuickTextView::showMessage()
{
    const ViewMessage message = m_core.message();
    setProblem(message.text);
    // An empty message clears both the problem and the notice; otherwise covers decides whether
    // the background is painted under the plate.
    if (message.text.isEmpty())
        clearNotice();
    else
        showNotice(message.text, message.covers);
}

void QuickTextView::showNotice(const QString& message, bool covering)
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // At least 1 x 1, so a zero-sized item still yields a valid image instead of a null one.
    const QSize logical(qMax(1, qCeil(width())), qMax(1, qCeil(height())));
    // The background is painted only when the notice covers the item and the item is opaque;
    // otherwise it stays invalid and the image transparent.
    const QColor background = !covering || isTransparent() ? QColor() : backgroundColor();
    m_notice = noticeImage(message, logical, ratio, background);
    // Tells updatePaintNode to make a texture for this image at the next sync.
    m_noticeNew = true;
    update();
}

void QuickTextView::clearNotice()
{
    // No notice shown: nothing to clear and no repaint needed.
    if (m_notice.isNull())
        return;
    m_notice = QImage();
    update();
}

void QuickTextView::updatePolish()
{
    // Without a window or with an empty rectangle there is nothing to draw, and no state changes.
    if (!window() || width() <= 0 || height() <= 0)
        return;
    // Recorded here for updatePaintNode, which reads it when the scene graph syncs.
    m_drawsWithOpenGL = drawsWithOpenGL();
    if (!m_drawsWithOpenGL) {
        QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        // The renderer's answer wins whenever there is one, even Unknown; the configured API is
        // used only without a renderer.
        if (QSGRendererInterface* renderer = window()->rendererInterface())
            api = renderer->graphicsApi();
        QString cause = QStringLiteral("Qt Quick renders this window with %1").arg(graphicsApiName(api));
        // Who chose it, when the environment did.
        for (const char* variable : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
            if (qEnvironmentVariableIsSet(variable))
                cause += QStringLiteral(" (%1=%2)").arg(QLatin1String(variable), qEnvironmentVariable(variable));
        }
        const QString why = QStringLiteral("it draws with OpenGL, and ") + cause +
                            QStringLiteral("; QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL) chooses OpenGL");
        // Compared by cause, so repeated polishes under the same API do not call loseOpenGL again.
        if (m_core.openGLProblem() != why)
            m_core.loseOpenGL(why, QStringLiteral("3D text needs Qt Quick to render with OpenGL. ") + cause + QLatin1Char('.'));
        showMessage();
        return;
    }
    // After a failed frame, the message stays until the sceneGraphInitialized handler or a new
    // window calls openGLBack.
    if (m_core.openGLLost()) {
        showMessage();
        return;
    }
    m_core.updateGeometry(false);
    // The serial is 0 until the first request. Once one exists, unchanged content (the same
    // content count as last time) needs no new request.
    if (m_requestContent == m_core.content() && m_requestSerial != 0)
        return;
    // Drawn on Qt Quick's render thread once the scene graph has it; adoptNewest hears of it.
    const QSize logical = logicalSize();
    const double ratio = pixelRatio();
    m_request = m_core.frameRequest(logical, ratio, {});
    // The visible part is the whole pixel area, so the entire frame is drawn.
    m_request.visibleRect = QRect(QPoint(0, 0), m_request.settings.pixelSize); // all of it
    m_requestContent = m_core.content();
    // The new serial is how the frame node learns, at the next sync, that it has a request to
    // take.
    ++m_requestSerial;
    update();
}

void QuickTextView::adoptNewest()
{
    const gl::FinishedFrame answer = m_reports->newest();
    const std::uint64_t drawn = m_reports->drawnCount();
    // The frame count is read every time, but frameDrawn is emitted only when it has grown since
    // the last call.
    const bool newFrames = drawn > m_drawnSeen;
    m_drawnSeen = drawn;
    // Serials only rise, so each answer is taken once and an older one arriving late is ignored.
    if (answer.serial > m_adopted) {
        m_adopted = answer.serial;
        // A refused answer marks the context lost with the answer's own problem; the update lets
        // updatePaintNode remove the frame node, since its condition now fails.
        if (!m_core.frameAnswered(answer)) {
            m_core.loseOpenGL(answer.problem,
                              QStringLiteral("3D text cannot draw with Qt Quick's OpenGL context here: ") + answer.problem);
            update(); // the frame's node goes
        }
        // Runs after every new answer, so a message from an earlier failure is cleared once a
        // frame succeeds.
        showMessage();
    }
    if (newFrames) {
        // Set to the total drawn, not incremented, so several frames drawn between two calls all
        // count.
        m_frameCount = drawn;
        emit frameDrawn();
    }
}

QSGNode* QuickTextView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // old is null on the first call or a ViewNode returned earlier, since only ViewNodes are
    // returned here.
    auto* root = static_cast<ViewNode*>(old);
    if (!root)
        root = new ViewNode;
    const QRectF rect(0, 0, width(), height());
    // A frame node exists only with OpenGL, no lost context and a request made; otherwise any
    // earlier one is removed and deleted.
    if (m_drawsWithOpenGL && !m_core.openGLLost() && m_requestSerial != 0) {
        if (!root->frame) {
            root->frame = new QuickFrameNode(window(), m_reports);
            // Prepended, while the notice is appended, so the notice always draws over the frame.
            root->prependChildNode(root->frame);
        }
        // The request is handed over only when its serial changed, not on every sync.
        if (root->frame->requestSerial() != m_requestSerial)
            root->frame->setRequest(m_request, m_requestSerial, isTransparent());
        root->frame->setRect(rect);
    } else if (root->frame) {
        root->removeChildNode(root->frame);
        delete std::exchange(root->frame, nullptr);
    }
    // With no notice, its node and texture go together, so the texture never outlives the node
    // that used it.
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
        // A node made now has no texture yet, even when the image is unchanged.
        m_noticeNew = true;
    }
    if (m_noticeNew) {
        // Made once for each notice: a notice is not a frame.
        std::unique_ptr<QSGTexture> texture(
            window()->createTextureFromImage(m_notice, QQuickWindow::TextureHasAlphaChannel));
        // The node points at the new texture before the move frees the old one, so it never holds
        // a freed pointer.
        root->notice->setTexture(texture.get());
        root->noticeTexture = std::move(texture);
        m_noticeNew = false;
    }
    // The rect is in logical units: a 470 x 398 image at ratio 1.5 covers 313.3 x 265.3.
    root->notice->setRect(QRectF(QPointF(0, 0), QSizeF(m_notice.size()) / m_notice.devicePixelRatio()));
    return root;
}

int QuickTextView::characterAt(qreal x, qreal y)
{
    // The negated form also rejects NaN coordinates, which fail every comparison.
    if (!(x >= 0 && y >= 0 && x < width() && y < height()))
        return -1;
    // The point goes to device pixels to match the frame: (10, 20) at ratio 2 becomes (20, 40).
    return m_core.characterAt(logicalSize(), pixelRatio(), QPointF(x, y) * pixelRatio());
}

bool QuickTextView::saveMesh(const QString& path)
{
    // No options: the defaults, as an empty map gives them.
    return m_core.saveMesh(path, {});
}

bool QuickTextView::saveMesh(const QString& path, const QVariantMap& options)
{
    MeshFileOptions taken;
    // Option parsing may throw, an unknown key among the causes; every exception is caught, logged
    // with its message, and ends in false before any file is touched.
    try {
        taken = meshFileOptions(options);
    } catch (...) {
        qCWarning(lcMorvexQuick).noquote() << "TextView3D: saveMesh failed:" << currentFailureMessage();
        return false;
    }
    return m_core.saveMesh(path, taken);
}

} // namespace morvex::quick
