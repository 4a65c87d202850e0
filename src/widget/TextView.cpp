#include <morvex/TextView.h>

#include "scene/CharacterAt.h"
#include "model/Errors.h"
#include "scene/FrameSettings.h"
#include "widget/ViewScene.h"
#include "widget/GeometryBuild.h"
#include "widget/QtValues.h"
#include "model/SavedState.h"
#include "widget/TextViewControl.h"
#include "widget/ViewLogging.h"
#include "widget/ViewText.h"
#include "gl/GlErrors.h"
#include "gl/TextRenderer.h"
#include "export/TextExport.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <atomic>
#include <bitset>
#include <cmath>
#include <initializer_list>
#include <vector>

// Why frames go through an offscreen framebuffer and a plain widget rather than a
// QOpenGLWidget: a QOpenGLWidget makes its whole top-level window GL-composited, costs
// about three times the CPU per frame here (about 9.5 ms against 2.9 ms for a 313 x 265
// 4x multisampled frame with read-back), and does not stack under sibling widgets or blend
// over its parent the way a plain widget does. The renderer draws into a 4x multisampled
// framebuffer, resolves it and reads the pixels into a premultiplied image; paintEvent paints
// that image, drawing a new frame only when a property change made the cached one stale.
//
// All three faces (Qt setters, dispatch writes, the saved-state record) write the one
// property set; its listener marks what must be redrawn and which NOTIFY signals are due,
// and the signals go out once the write is complete, one per Qt property however many of its
// rows changed.
//
// The geometry (glyph meshes and placements) is rebuilt only for a change of shape. A short
// text builds at the next paint, so that frame already has it; a long one builds on the global
// thread pool while the view keeps drawing the geometry it has, and the finished build is
// swapped in whole and drawn in one frame. A newer change of shape cancels a build that has
// gone stale. Paints draw only the part of the widget that shows (a scroll area's viewport),
// so a huge widget costs what its visible part costs.

namespace morvex {
namespace {

const QString kUnavailableMessage = QStringLiteral("3D text needs OpenGL 3.3, which is not available here.");
const QString kNoFontMessage = QStringLiteral("No font could be loaded, so the text cannot be drawn.");

// The design's size, 4695 x 3975 twips.
constexpr QSize kPreferredSize(313, 265);
constexpr QSize kMinimumSize(32, 24);

void reportOnce(const QString& line)
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        qCWarning(lcMorvexView).noquote() << line;
}

} // namespace

class TextViewPrivate final : public TextViewControl {
public:
    explicit TextViewPrivate(TextView& view);
    ~TextViewPrivate() override;
    TextViewPrivate(const TextViewPrivate&) = delete;
    TextViewPrivate& operator=(const TextViewPrivate&) = delete;

    static TextViewPrivate& of(TextView& view) { return *view.d; }
    static const TextViewPrivate& of(const TextView& view) { return *view.d; }

    // The control face: typed errors.
    Variant getProperty(DispId id) override { return m_properties.getProperty(id); }
    void setProperty(DispId id, const Variant& value) override;
    void set(Property property, const Variant& value) override;
    const TextViewProperties& properties() const override { return m_properties; }
    void restore(std::span<const std::uint8_t> stream) override;
    QRect frameRect() const override { return m_frameRect; }

    // The Qt face: a refused value is logged and changes nothing. makeValues builds the
    // values from the Qt value and may itself refuse it by throwing.
    template <typename MakeValues>
    void write(const char* qtName, MakeValues makeValues);
    void write(const char* qtName, Property property, Variant value)
    {
        write(qtName, [&] { return std::vector<std::pair<Property, Variant>>{{property, std::move(value)}}; });
    }
    void writeVector(const char* qtName, Property x, const QVector3D& v);
    QVector3D vector(Property x) const;

    // Frames: kept here, next to the widget, so that the frame and mesh code stays in one place.
    bool ensureRenderer();
    // Brings the frame up to date for `wanted` (device pixels of the whole widget). With
    // waitForText, a build of the current text is finished first, whatever its length.
    // False when no frame can be drawn: no OpenGL, or a size too large to draw.
    bool ensureFrame(QRect wanted, bool waitForText);
    // The widget's whole frame, in device pixels.
    QRect wholeFrame() const;
    // What a paint of `exposed` (logical) needs: the visible part, rounded out to device pixels.
    QRect visiblePart(const QRect& exposed) const;
    FrameSettings frameSettings() const;
    // Brings the geometry up to date, or starts a background build for it.
    void updateGeometry(bool waitForText);
    void startBuild(TextShape shape);
    void cancelBuild();
    void buildFinished(const std::shared_ptr<GeometryBuild>& build);
    void takeOutcome(const GeometryOutcome& outcome);
    void fontsChanged();
    int characterAt(const QPoint& pos);
    // The geometry of the current properties, waiting for a build under way; null when there
    // is none to show (the build failed or drew nothing).
    const TextGeometry* currentGeometry();
    void giveUpOpenGL(const QString& why);
    void paint(QPainter& painter, const QRect& exposed);
    void paintMessage(QPainter& painter, const QString& message, bool fill);
    void sizeChanged() { m_frameStale = true; }

    std::unique_ptr<gl::TextRenderer> m_renderer;
    bool m_glTried = false;
    QString m_glProblem;
    QImage m_frame;
    QRect m_frameRect; // the device pixels of the widget that m_frame holds
    std::uint64_t m_frameCount = 0;
    // The geometry drawn, never null; m_geometryVersion names it to the renderer.
    std::shared_ptr<const TextGeometry> m_geometry = std::make_shared<const TextGeometry>();
    std::shared_ptr<const InstanceBatches> m_batches; // m_geometry grouped for drawing, when made with it
    std::uint64_t m_geometryVersion = 0;
    std::shared_ptr<GeometryBuild> m_build; // building the current shape in the background
    QString m_fontProblem;                  // why no font could be loaded; empty when one was
    QString m_sizeProblem;                  // why the last frame could not be drawn at its size
    QSize m_loggedSize;                     // the last too-large size logged

private:
    // Open while a write is under way; the outermost one to close announces the changes.
    class WriteScope {
    public:
        explicit WriteScope(TextViewPrivate& d) : m_d(d) { ++m_d.m_writeDepth; }
        ~WriteScope()
        {
            if (--m_d.m_writeDepth == 0)
                m_d.announce();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        TextViewPrivate& m_d;
    };

    void propertyChanged(Property property);
    // Whether the property's value shows in the frame given the others (no light without lighting).
    bool showsInFrame(Property property) const;
    void announce();

    TextView& q;
    TextViewProperties m_properties;
    std::bitset<kPropertyCount> m_unannounced;
    int m_writeDepth = 0;
    bool m_frameStale = true;
    bool m_meshStale = true;
    bool m_pictureStale = true;
};

TextViewPrivate::TextViewPrivate(TextView& view) : q(view)
{
    m_properties.setChangeListener([this](Property p) { propertyChanged(p); });
}

TextViewPrivate::~TextViewPrivate()
{
    // A cancelled build stops at the builder's next check. Waiting for it keeps a build from
    // outliving the application's fonts when the view goes at exit; the result is dropped.
    if (m_build) {
        m_build->cancel();
        (void)m_build->wait();
    }
}

void TextViewPrivate::setProperty(DispId id, const Variant& value)
{
    WriteScope scope(*this);
    m_properties.setProperty(id, value);
}

void TextViewPrivate::set(Property property, const Variant& value)
{
    WriteScope scope(*this);
    m_properties.set(property, value);
}

void TextViewPrivate::restore(std::span<const std::uint8_t> stream)
{
    WriteScope scope(*this);
    m_properties.restore(readSavedStateStream(stream));
}

template <typename MakeValues>
void TextViewPrivate::write(const char* qtName, MakeValues makeValues)
{
    try {
        const std::vector<std::pair<Property, Variant>> values = makeValues();
        WriteScope scope(*this);
        m_properties.set(values);
    } catch (const ComponentError& e) {
        qCWarning(lcMorvexView).nospace().noquote()
            << "TextView: " << qtName << " not changed: " << QString::fromStdString(e.what());
    } catch (const std::bad_alloc&) {
        qCWarning(lcMorvexView).nospace() << "TextView: " << qtName << " not changed: out of memory";
    }
}

void TextViewPrivate::writeVector(const char* qtName, Property x, const QVector3D& v)
{
    write(qtName, [&] {
        const auto row = [&](int i) { return static_cast<Property>(static_cast<std::size_t>(x) + i); };
        std::vector<std::pair<Property, Variant>> values;
        for (int i = 0; i < 3; ++i)
            values.emplace_back(row(i), componentValue(v[i], m_properties.number(row(i))));
        return values;
    });
}

QVector3D TextViewPrivate::vector(Property x) const
{
    const auto component = [&](int i) {
        return static_cast<float>(m_properties.number(static_cast<Property>(static_cast<std::size_t>(x) + i)));
    };
    return {component(0), component(1), component(2)};
}

bool TextViewPrivate::showsInFrame(Property property) const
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

void TextViewPrivate::propertyChanged(Property property)
{
    m_unannounced.set(static_cast<std::size_t>(property));
    if (property == Property::Picture)
        m_pictureStale = true;
    if (property == Property::Transparent)
        q.setAttribute(Qt::WA_OpaquePaintEvent, !m_properties.flag(Property::Transparent));
    if (propertyInfo(property).effect == Effect::Geometry) {
        // The frame goes stale once the new geometry is there: until a background build
        // finishes, the frame drawn last still shows what is drawn.
        m_meshStale = true;
        cancelBuild();
        q.update();
        return;
    }
    if (!showsInFrame(property))
        return; // kept for when it shows: the light once lighting is on, the picture once opaque
    m_frameStale = true;
    q.update();
}

void TextViewPrivate::announce()
{
    // Taken first: a slot connected to a signal may write again, and announces its own write.
    const std::bitset<kPropertyCount> changed = std::exchange(m_unannounced, {});
    const QMetaObject* meta = q.metaObject();
    std::string_view previous;
    for (const PropertyInfo& row : propertyTable()) {
        if (!changed.test(static_cast<std::size_t>(row.property)) || row.qtName == previous)
            continue;
        previous = row.qtName; // the rows of a vector follow each other: one signal for all three
        const QMetaProperty qtProperty = meta->property(meta->indexOfProperty(std::string(row.qtName).c_str()));
        const QMetaMethod signal = qtProperty.notifySignal();
        const QVariant value = qtProperty.read(&q);
        signal.invoke(&q, Qt::DirectConnection, QGenericArgument(signal.parameterTypeName(0).constData(),
                                                                 value.constData()));
    }
}

bool TextViewPrivate::ensureRenderer()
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
    QRect logical = q.visibleRegion().boundingRect();
    if (!logical.contains(exposed))
        logical |= exposed; // painted beyond what shows on screen: grab() and render()
    logical &= q.rect();
    const QRect whole = wholeFrame();
    if (logical == q.rect())
        return whole;
    const double dpr = q.devicePixelRatioF();
    const int left = static_cast<int>(std::floor(logical.left() * dpr));
    const int top = static_cast<int>(std::floor(logical.top() * dpr));
    const int right = static_cast<int>(std::ceil((logical.right() + 1) * dpr));
    const int bottom = static_cast<int>(std::ceil((logical.bottom() + 1) * dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & whole;
}

FrameSettings TextViewPrivate::frameSettings() const
{
    return makeFrameSettings(m_properties, q.size(), q.devicePixelRatioF(), m_geometry->centre());
}

void TextViewPrivate::updateGeometry(bool waitForText)
{
    if (m_build) {
        if (!waitForText)
            return; // the frame keeps the geometry it has until the build is in
        const std::shared_ptr<GeometryBuild> build = std::exchange(m_build, nullptr);
        takeOutcome(build->wait());
        return;
    }
    TextShape shape = viewTextShape(m_properties);
    if (!waitForText && buildsInBackground(shape)) {
        startBuild(std::move(shape));
        return;
    }
    takeOutcome(buildGeometryOutcome(shape));
}

void TextViewPrivate::startBuild(TextShape shape)
{
    const QPointer<TextView> view(&q);
    m_build = GeometryBuild::start(std::move(shape), [view](const std::shared_ptr<GeometryBuild>& build) {
        if (view)
            of(*view).buildFinished(build);
    });
}

void TextViewPrivate::cancelBuild()
{
    if (m_build)
        std::exchange(m_build, nullptr)->cancel();
}

void TextViewPrivate::buildFinished(const std::shared_ptr<GeometryBuild>& build)
{
    if (build != m_build)
        return; // stale, or taken over by a caller that waited for it
    m_build.reset();
    takeOutcome(build->outcome());
    q.update();
}

void TextViewPrivate::takeOutcome(const GeometryOutcome& outcome)
{
    using Kind = GeometryOutcome::Kind;
    if (outcome.kind == Kind::Cancelled)
        return; // only stale builds are cancelled; the current shape is still to be built
    m_meshStale = false;
    m_frameStale = true;
    ++m_geometryVersion;
    if (outcome.kind == Kind::Built) {
        m_geometry = outcome.geometry;
        m_batches = outcome.batches;
        m_fontProblem.clear();
        return;
    }
    // Draw nothing rather than stop the host; the next change of shape tries again.
    m_geometry = std::make_shared<const TextGeometry>();
    m_batches.reset();
    if (outcome.kind == Kind::NoFont) {
        if (m_fontProblem.isEmpty())
            qCWarning(lcMorvexView).noquote() << "TextView: no font could be loaded:" << outcome.message;
        m_fontProblem = outcome.message;
        return;
    }
    m_fontProblem.clear();
    qCWarning(lcMorvexView).noquote() << "TextView: cannot build the text's geometry:" << outcome.message;
}

const TextGeometry* TextViewPrivate::currentGeometry()
{
    if (m_meshStale)
        updateGeometry(true);
    return !m_meshStale && !m_geometry->empty() ? m_geometry.get() : nullptr;
}

int TextViewPrivate::characterAt(const QPoint& pos)
{
    if (!q.rect().contains(pos))
        return -1;
    if (m_meshStale)
        updateGeometry(false); // a short text is there at once; a long one once it is built
    const QPointF devicePixel = (QPointF(pos) + QPointF(0.5, 0.5)) * q.devicePixelRatioF();
    return morvex::characterAt(*m_geometry, frameSettings(), devicePixel);
}

void TextViewPrivate::fontsChanged()
{
    // A font that became available (an application font, a newly installed one) lets a view
    // that had none draw; views that draw keep their geometry, and idle ones stay idle.
    if (m_fontProblem.isEmpty())
        return;
    m_meshStale = true;
    cancelBuild();
    q.update();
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
        m_sizeProblem = QStringLiteral("Too large to draw: %1 x %2 pixels.\n%3").arg(e.width()).arg(e.height()).arg(why);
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
        paintMessage(painter, m_renderer ? m_sizeProblem : kUnavailableMessage, true);
        return;
    }
    if (!m_frame.isNull()) {
        if (!m_properties.flag(Property::Transparent))
            painter.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels: a plain copy
        painter.drawImage(QPointF(m_frameRect.topLeft()) / q.devicePixelRatioF(), m_frame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_fontProblem.isEmpty())
        paintMessage(painter, kNoFontMessage, false);
}

void TextViewPrivate::paintMessage(QPainter& painter, const QString& message, bool fill)
{
    const QRect area = q.rect();
    if (fill && !m_properties.flag(Property::Transparent))
        painter.fillRect(area, qtColor(m_properties.color(Property::BackColor)));
    painter.setPen(QPen(q.palette().color(QPalette::WindowText), 1, Qt::DashLine));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message);
}

TextViewControl& viewControl(TextView& view)
{
    return TextViewPrivate::of(view);
}

const TextViewControl& viewControl(const TextView& view)
{
    return TextViewPrivate::of(view);
}

// The widget.

TextView::TextView(QWidget* parent) : QWidget(parent), d(std::make_unique<TextViewPrivate>(*this))
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, !isTransparent());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] { d->fontsChanged(); });
}

TextView::~TextView() = default;

QString TextView::text() const { return QString::fromStdU16String(d->properties().text()); }
QFont TextView::font() const { return qtFont(d->properties().font()); }
double TextView::extrusion() const { return d->properties().number(Property::Extrusion); }
QColor TextView::foregroundColor() const { return qtColor(d->properties().color(Property::ForeColor)); }
QColor TextView::backgroundColor() const { return qtColor(d->properties().color(Property::BackColor)); }
QVector3D TextView::lightPosition() const { return d->vector(Property::LightX); }
QVector3D TextView::position() const { return d->vector(Property::PositionX); }
QVector3D TextView::scale() const { return d->vector(Property::ScaleX); }
QVector3D TextView::rotation() const { return d->vector(Property::AngleX); }
bool TextView::lighting() const { return d->properties().flag(Property::Lighting); }
double TextView::specular() const { return d->properties().number(Property::Specular); }
Qt::Alignment TextView::alignment() const { return qtAlignment(d->properties().integer(Property::Alignment)); }
QImage TextView::backgroundImage() const { return qtImage(d->properties().picture()); }
int TextView::quality() const { return d->properties().integer(Property::Quality); }
bool TextView::isTransparent() const { return d->properties().flag(Property::Transparent); }
double TextView::bevelSize() const { return d->properties().number(Property::BevelSize); }
double TextView::bevelDepth() const { return d->properties().number(Property::BevelDepth); }
int TextView::bevelSegments() const { return d->properties().integer(Property::BevelSegments); }
double TextView::smoothAngle() const { return d->properties().number(Property::SmoothAngle); }
double TextView::lineSpacing() const { return d->properties().number(Property::LineSpacing); }
double TextView::letterSpacing() const { return d->properties().number(Property::LetterSpacing); }
double TextView::wrapWidth() const { return d->properties().number(Property::WrapWidth); }

QColor TextView::sideColor() const
{
    const auto color = d->properties().optionalColor(Property::SideColor);
    return color ? qtColor(*color) : QColor();
}

void TextView::setText(const QString& text)
{
    d->write("text", Property::Text, Variant::string(text.toStdU16String()));
}

void TextView::setFont(const QFont& font)
{
    d->write("font", [&] {
        return std::vector<std::pair<Property, Variant>>{{Property::Font, fontValue(font, d->properties().font())}};
    });
}

void TextView::setExtrusion(double extrusion) { d->write("extrusion", Property::Extrusion, Variant::real(extrusion)); }

void TextView::setForegroundColor(const QColor& color)
{
    d->write("foregroundColor", [&] {
        return std::vector<std::pair<Property, Variant>>{{Property::ForeColor, colorValue(color)}};
    });
}

void TextView::setBackgroundColor(const QColor& color)
{
    d->write("backgroundColor", [&] {
        return std::vector<std::pair<Property, Variant>>{{Property::BackColor, colorValue(color)}};
    });
}

void TextView::setLightPosition(const QVector3D& position) { d->writeVector("lightPosition", Property::LightX, position); }
void TextView::setPosition(const QVector3D& position) { d->writeVector("position", Property::PositionX, position); }
void TextView::setScale(const QVector3D& scale) { d->writeVector("scale", Property::ScaleX, scale); }
void TextView::setRotation(const QVector3D& degrees) { d->writeVector("rotation", Property::AngleX, degrees); }
void TextView::setLighting(bool lighting) { d->write("lighting", Property::Lighting, Variant::boolean(lighting)); }
void TextView::setSpecular(double specular) { d->write("specular", Property::Specular, Variant::real(specular)); }

void TextView::setAlignment(Qt::Alignment alignment)
{
    d->write("alignment", [&] {
        return std::vector<std::pair<Property, Variant>>{{Property::Alignment, alignmentValue(alignment)}};
    });
}

void TextView::setBackgroundImage(const QImage& image)
{
    d->write("backgroundImage", [&] {
        return std::vector<std::pair<Property, Variant>>{{Property::Picture, pictureValue(image)}};
    });
}

void TextView::setQuality(int quality) { d->write("quality", Property::Quality, Variant::int32(quality)); }

void TextView::setTransparent(bool transparent)
{
    d->write("transparent", Property::Transparent, Variant::boolean(transparent));
}

void TextView::setBevelSize(double em) { d->write("bevelSize", Property::BevelSize, Variant::real(em)); }
void TextView::setBevelDepth(double em) { d->write("bevelDepth", Property::BevelDepth, Variant::real(em)); }

void TextView::setBevelSegments(int segments)
{
    d->write("bevelSegments", Property::BevelSegments, Variant::int32(segments));
}

void TextView::setSmoothAngle(double degrees) { d->write("smoothAngle", Property::SmoothAngle, Variant::real(degrees)); }
void TextView::setSideColor(const QColor& color) { d->write("sideColor", Property::SideColor, optionalColorValue(color)); }
void TextView::setLineSpacing(double factor) { d->write("lineSpacing", Property::LineSpacing, Variant::real(factor)); }
void TextView::setLetterSpacing(double em) { d->write("letterSpacing", Property::LetterSpacing, Variant::real(em)); }
void TextView::setWrapWidth(double em) { d->write("wrapWidth", Property::WrapWidth, Variant::real(em)); }

bool TextView::hasOpenGL() { return d->ensureRenderer(); }
QString TextView::openGLProblem() const { return d->m_glProblem; }
QString TextView::faceName() const { return drawnFaceName(d->properties()); }
std::uint64_t TextView::frameCount() const noexcept { return d->m_frameCount; }
QImage TextView::renderedImage() { return d->ensureFrame(d->wholeFrame(), true) ? d->m_frame : QImage(); }
int TextView::characterAt(const QPoint& pos) const { return d->characterAt(pos); }

bool TextView::saveMesh(const QString& path, QString* error) const
{
    QString message;
    try {
        // The geometry the view draws, when it has it; a build under way is waited for, so a long
        // text is not built a second time here.
        const TextGeometry* geometry = d->currentGeometry();
        const TextViewProperties& p = d->properties();
        TextExportOptions options;
        options.format = exportFormatForPath(path);
        options.faceColor = qtColor(p.color(Property::ForeColor));
        options.sideColor = qtColor(p.sideColor());
        exportText(viewTextShape(p), options, path, {nullptr, geometry});
        if (error)
            error->clear();
        return true;
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("out of memory");
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("unknown failure");
    }
    qCWarning(lcMorvexView).noquote() << "TextView: saveMesh failed:" << message;
    if (error)
        *error = message;
    return false;
}

std::size_t TextView::triangleCount() const { return d->m_geometry->triangleCount(); }
std::size_t TextView::vertexCount() const { return d->m_geometry->vertexCount(); }

QSize TextView::sizeHint() const { return kPreferredSize; }
QSize TextView::minimumSizeHint() const { return kMinimumSize; }

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->sizeChanged();
}

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    d->paint(painter, event->rect());
}

} // namespace morvex
