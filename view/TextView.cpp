/*
 * Implements the TextView widget on top of a private TextViewPrivate, which owns the property set,
 * the renderer and the cached frame. A Qt setter converts its value, opens a WriteScope and writes
 * the rows. The property set's listener, propertyChanged, records each changed row and marks the
 * mesh, picture or frame stale, and the outermost scope's close emits the NOTIFY signals.
 * paintEvent calls ensureFrame, which creates the renderer on first use and redraws only what is
 * stale. Once OpenGL fails, the view paints a message for the rest of its life.
 */
#include <morvex/TextView.h>

#include "Errors.h"
#include "FrameSettings.h"
#include "QtValues.h"
#include "SavedState.h"
#include "TextViewControl.h"
#include "ViewLogging.h"
#include "ViewText.h"
#include "gl/GlErrors.h"
#include "gl/TextRenderer.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QResizeEvent>

#include <atomic>
#include <bitset>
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

namespace morvex {
namespace {

// paintUnavailable shows this text in place of the letters once the renderer cannot be created or
// has failed.
const QString kUnavailableMessage = QStringLiteral("3D text needs OpenGL 3.3, which is not available here.");

// The design's size, 4695 x 3975 twips.
constexpr QSize kPreferredSize(313, 265);
// Returned by minimumSizeHint, so layouts do not shrink the view below 32 x 24.
constexpr QSize kMinimumSize(32, 24);

void reportOnce(const QString& line)
{
    // The flag is static, so it is shared by every view in the process. Only the first OpenGL
    // failure anywhere is logged, however many views give up.
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        qCWarning(lcMorvexView).noquote() << line;
}

} // namespace

// Serves both the control face, through the TextViewControl overrides, and the Qt face, through
// write. Both funnel into m_properties inside a WriteScope.
class TextViewPrivate final : public TextViewControl {
public:
    explicit TextViewPrivate(TextView& view);

    // Reaches the widget's private d member, letting viewControl hand out the control face without
    // exposing TextViewPrivate.
    static TextViewPrivate& of(TextView& view) { return *view.d; }
    static const TextViewPrivate& of(const TextView& view) { return *view.d; }

    // The control face: typed errors.
    Variant getProperty(DispId id) override { return m_properties.getProperty(id); }
    void setProperty(DispId id, const Variant& value) override;
    void set(Property property, const Variant& value) override;
    const TextViewProperties& properties() const override { return m_properties; }
    void restore(std::span<const std::uint8_t> stream) override;

    // The Qt face: a refused value is logged and changes nothing. makeValues builds the
    // values from the Qt value and may itself refuse it by throwing.
    template <typename MakeValues>
    void write(const char* qtName, MakeValues makeValues);
    // The lambda captures value by reference and moves it out. This works because write calls
    // makeValues exactly once.
    void write(const char* qtName, Property property, Variant value)
    {
        write(qtName, [&] { return std::vector<std::pair<Property, Variant>>{{property, std::move(value)}}; });
    }
    // Writes the three rows starting at x (X, Y, Z) in one set call, so a vector change is
    // announced once.
    void writeVector(const char* qtName, Property x, const QVector3D& v);
    // Reads three consecutive rows starting at x and narrows each to float.
    QVector3D vector(Property x) const;

    // Frames: kept here, next to the widget, so that the frame and mesh code stays in one place.
    bool ensureRenderer();
    // Returns false only when there is no renderer. A true result with a null m_frame means the
    // view has no pixels to draw.
    bool ensureFrame();
    void giveUpOpenGL(const QString& why);
    void paint(QPainter& painter);
    void paintUnavailable(QPainter& painter);
    void sizeChanged() { m_frameStale = true; }

    // Null until ensureRenderer succeeds, and null again after giveUpOpenGL.
    std::unique_ptr<gl::TextRenderer> m_renderer;
    // Set by the first creation attempt and by giveUpOpenGL. A true value with a null renderer
    // means OpenGL is given up for good.
    bool m_glTried = false;
    QString m_glProblem;
    QImage m_frame;
    // Counts frames actually rendered. Paints that reuse the cached frame do not add to it.
    std::uint64_t m_frameCount = 0;

private:
    // Open while a write is under way; the outermost one to close announces the changes.
    class WriteScope {
    public:
        // Scopes nest by depth. Only the close that brings m_writeDepth back to 0 emits signals.
        explicit WriteScope(TextViewPrivate& d) : m_d(d) { ++m_d.m_writeDepth; }
        ~WriteScope()
        {
            // This also runs during stack unwinding when a set throws, so rows already changed
            // before the error are still announced.
            if (--m_d.m_writeDepth == 0)
                m_d.announce();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        TextViewPrivate& m_d;
    };

    // Called by the property set's listener once per changed row, so a single write can call it
    // several times.
    void propertyChanged(Property property);
    // Whether the property's value shows in the frame given the others (no light without lighting).
    bool showsInFrame(Property property) const;
    void announce();

    TextView& q;
    TextViewProperties m_properties;
    // One bit per Property, set by propertyChanged and cleared by announce.
    std::bitset<kPropertyCount> m_unannounced;
    int m_writeDepth = 0;
    // m_frameStale, m_meshStale and m_pictureStale start true, so the first ensureFrame builds the
    // mesh, uploads the picture and renders.
    bool m_frameStale = true;
    bool m_meshStale = true;
    bool m_pictureStale = true;
};

TextViewPrivate::TextViewPrivate(TextView& view) : q(view)
{
    // The listener captures this. The property set is a member, so the listener cannot outlive the
    // object it calls.
    m_properties.setChangeListener([this](Property p) { propertyChanged(p); });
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
    // makeValues runs before the scope opens. A value refused during conversion therefore changes
    // nothing and announces nothing.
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
        // Relies on the Y and Z rows having the enum values directly after x.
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
    // A transparent view draws neither the background colour nor the picture, so changing them
    // need not redraw.
    case Property::Picture: return !m_properties.flag(Property::Transparent);
    case Property::LightX:
    case Property::LightY:
    case Property::LightZ:
    // Light position and specular only affect shading while lighting is on.
    case Property::Specular: return m_properties.flag(Property::Lighting);
    default: return true;
    }
}

void TextViewPrivate::propertyChanged(Property property)
{
    // Every change is queued for announcement, even one that does not redraw.
    m_unannounced.set(static_cast<std::size_t>(property));
    if (propertyInfo(property).effect == Effect::Geometry)
        m_meshStale = true;
    // Tracked apart from the frame, so the picture is uploaded again only when it actually
    // changed. For example, after setting a picture on a transparent view, turning Transparent off
    // redraws the frame, and that redraw uploads the waiting picture.
    if (property == Property::Picture)
        m_pictureStale = true;
    // Keeps WA_OpaquePaintEvent in step with Transparent. An opaque view promises to paint every
    // pixel, so Qt can skip painting the parent beneath it.
    if (property == Property::Transparent)
        q.setAttribute(Qt::WA_OpaquePaintEvent, !m_properties.flag(Property::Transparent));
    if (!showsInFrame(property))
        return; // kept for when it shows: the light once lighting is on, the picture once opaque
    m_frameStale = true;
    // update schedules a paint rather than painting now, so several rows changed in one write lead
    // to a single repaint.
    q.update();
}

void TextViewPrivate::announce()
{
    // Taken first: a slot connected to a signal may write again, and announces its own write.
    const std::bitset<kPropertyCount> changed = std::exchange(m_unannounced, {});
    const QMetaObject* meta = q.metaObject();
    std::string_view previous;
    for (const PropertyInfo& row : propertyTable()) {
        // Skipping a repeated qtName works because a vector's rows are adjacent in the table.
        // Changing X and Z of position still sends one positionChanged.
        if (!changed.test(static_cast<std::size_t>(row.property)) || row.qtName == previous)
            continue;
        previous = row.qtName; // the rows of a vector follow each other: one signal for all three
        // The property is looked up by its Qt name on the widget's meta-object. Its current value
        // is read back so the signal carries what a getter would return.
        const QMetaProperty qtProperty = meta->property(meta->indexOfProperty(std::string(row.qtName).c_str()));
        const QMetaMethod signal = qtProperty.notifySignal();
        const QVariant value = qtProperty.read(&q);
        // The signal is called directly, with its first parameter typed from the signal's own
        // signature. Slots therefore run before announce returns.
        signal.invoke(&q, Qt::DirectConnection, QGenericArgument(signal.parameterTypeName(0).constData(),
                                                                 value.constData()));
    }
}

bool TextViewPrivate::ensureRenderer()
{
    // A renderer that already exists is reused. After one failed attempt, no further attempt is
    // made.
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
    // Dropping the renderer and the cached frame means ensureFrame fails from now on, and paint
    // falls back to the message.
    m_renderer.reset();
    m_glTried = true;
    m_glProblem = why;
    m_frame = QImage();
    reportOnce(QStringLiteral("the 3D text view shows a message instead of text: ") + why);
}

bool TextViewPrivate::ensureFrame()
{
    if (!ensureRenderer())
        return false;
    // Settings are rebuilt on every call because size and device pixel ratio can change without a
    // property write.
    const FrameSettings settings = makeFrameSettings(m_properties, q.size(), q.devicePixelRatioF());
    // The cached frame is reused only when nothing marked it stale and its pixel size still
    // matches. A change of device pixel ratio therefore redraws even without a resize.
    if (!m_frameStale && m_frame.size() == settings.pixelSize)
        return true;
    // A zero-width or zero-height view keeps a null frame but counts as success, so paint draws
    // nothing and shows no message.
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
                qCWarning(lcMorvexView) << "cannot build the text's mesh:" << e.what();
            }
            // When building the mesh fails, the default mesh is still set and m_meshStale is
            // cleared. The view then draws no letters instead of retrying on every paint.
            m_renderer->setMesh(mesh);
            m_meshStale = false;
        }
        if (m_pictureStale) {
            m_renderer->setPicture(m_properties.picture());
            m_pictureStale = false;
        }
        // Only OpenGLUnavailableError ends drawing for good. Other exceptions leave the stale
        // flags as they are and propagate to the caller.
        m_renderer->render(settings, m_frame);
    } catch (const gl::OpenGLUnavailableError& e) {
        giveUpOpenGL(QString::fromLocal8Bit(e.what()));
        return false;
    }
    m_frameStale = false;
    ++m_frameCount;
    return true;
}

void TextViewPrivate::paint(QPainter& painter)
{
    if (!ensureFrame()) {
        paintUnavailable(painter);
        return;
    }
    if (m_frame.isNull())
        return;
    // The frame is fully opaque here, so copying it replaces every pixel. A transparent view keeps
    // source-over, so the premultiplied frame blends over the parent.
    if (!m_properties.flag(Property::Transparent))
        painter.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels: a plain copy
    painter.drawImage(QPoint(0, 0), m_frame);
}

void TextViewPrivate::paintUnavailable(QPainter& painter)
{
    const QRect area = q.rect();
    // The background is filled only when the view is opaque, since WA_OpaquePaintEvent then
    // requires every pixel to be painted.
    if (!m_properties.flag(Property::Transparent))
        painter.fillRect(area, qtColor(m_properties.color(Property::BackColor)));
    painter.setPen(QPen(q.palette().color(QPalette::WindowText), 1, Qt::DashLine));
    // Shrinking the rectangle by one pixel keeps the right and bottom dashed edges inside the
    // widget.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, kUnavailableMessage);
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
    // Set from the start to match the initial Transparent value. propertyChanged keeps it updated
    // afterwards.
    setAttribute(Qt::WA_OpaquePaintEvent, !isTransparent());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
    // A side colour that is not set comes back as an invalid QColor.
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
        // The new font is built from the current font value.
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
// optionalColorValue converts the colour to an optional value, so this property can hold no colour
// as well as a colour.
void TextView::setSideColor(const QColor& color) { d->write("sideColor", Property::SideColor, optionalColorValue(color)); }
void TextView::setLineSpacing(double factor) { d->write("lineSpacing", Property::LineSpacing, Variant::real(factor)); }
void TextView::setLetterSpacing(double em) { d->write("letterSpacing", Property::LetterSpacing, Variant::real(em)); }
void TextView::setWrapWidth(double em) { d->write("wrapWidth", Property::WrapWidth, Variant::real(em)); }

// This is not const, because the first call may create the renderer.
bool TextView::hasOpenGL() { return d->ensureRenderer(); }
QString TextView::openGLProblem() const { return d->m_glProblem; }
QString TextView::faceName() const { return drawnFaceName(d->properties()); }
std::uint64_t TextView::frameCount() const noexcept { return d->m_frameCount; }
// Draws a frame first if the cached one is stale. Returns a null image when OpenGL is unavailable.
QImage TextView::renderedImage() { return d->ensureFrame() ? d->m_frame : QImage(); }
// Reports 0 before the first frame or after OpenGL is given up, because the counts come from the
// renderer.
std::size_t TextView::triangleCount() const { return d->m_renderer ? d->m_renderer->triangleCount() : 0; }
std::size_t TextView::vertexCount() const { return d->m_renderer ? d->m_renderer->vertexCount() : 0; }

QSize TextView::sizeHint() const { return kPreferredSize; }
QSize TextView::minimumSizeHint() const { return kMinimumSize; }

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Marks the frame stale even if ensureFrame's size check would also have caught the change.
    d->sizeChanged();
}

void TextView::paintEvent(QPaintEvent*)
{
    // All painting, including the unavailable message, goes through TextViewPrivate::paint.
    QPainter painter(this);
    d->paint(painter);
}

} // namespace morvex
