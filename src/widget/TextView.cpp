/*
 * Implements the TextView widget. Getters and setters pass straight to the face of a
 * TextViewPrivate that is created with the widget. The calls that need rendering or geometry
 * (hasOpenGL, renderedImage, saveMesh, the counts, characterAt) go to that object or to its view
 * core. Resizes tell the core that the size changed. Paints go to TextViewPrivate::paint, together
 * with whether the paint is a picture taken of the view or the window's own. The size hints are
 * fixed: the design's size is preferred, and 32 x 24 is the least.
 */
#include <morvex/TextView.h>

#include "widget/TextViewPrivate.h"
#include "widget/ViewLogging.h"

#include <QBackingStore>
#include <QGraphicsEffect>
#include <QGraphicsProxyWidget>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>


// The widget's Qt face: getters read and setters write the view core's property set (which
// announces each change through the NOTIFY signals), and the widget's events hand over to
// TextViewPrivate, which brings its frames to the screen. What happens behind it is in
// TextViewPrivate.h and viewcore/ViewCore.h.

namespace morvex {
namespace {

// The design's size, 4695 x 3975 twips.
constexpr QSize kPreferredSize(313, 265);
constexpr QSize kMinimumSize(32, 24);

} // namespace

// isTransparent() in the body already reads through TextViewPrivate, so it is made in the
// initialiser list and handed this widget after its QWidget base is constructed.
TextView::TextView(QWidget* parent) : QWidget(parent), d(std::make_unique<TextViewPrivate>(*this))
{
    setAutoFillBackground(false);
    // An opaque view tells Qt that its paint covers every pixel, so Qt draws nothing beneath it; a
    // transparent one leaves that off, so the parent's content is drawn first and shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, !isTransparent());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TextView::~TextView() = default;

QString TextView::text() const { return d->face().text(); }
QFont TextView::font() const { return d->face().font(); }
double TextView::extrusion() const { return d->face().number(Property::Extrusion); }
QColor TextView::foregroundColor() const { return d->face().color(Property::ForeColor); }
QColor TextView::backgroundColor() const { return d->face().color(Property::BackColor); }
// Each vector property is named by its X Property, in the getters and setters alike.
QVector3D TextView::lightPosition() const { return d->face().vector(Property::LightX); }
QVector3D TextView::position() const { return d->face().vector(Property::PositionX); }
QVector3D TextView::scale() const { return d->face().vector(Property::ScaleX); }
QVector3D TextView::rotation() const { return d->face().vector(Property::AngleX); }
bool TextView::lighting() const { return d->face().flag(Property::Lighting); }
double TextView::specular() const { return d->face().number(Property::Specular); }
Qt::Alignment TextView::alignment() const { return d->face().alignment(); }
QImage TextView::backgroundImage() const { return d->face().picture(); }
int TextView::quality() const { return d->face().integer(Property::Quality); }
bool TextView::isTransparent() const { return d->face().flag(Property::Transparent); }
double TextView::bevelSize() const { return d->face().number(Property::BevelSize); }
double TextView::bevelDepth() const { return d->face().number(Property::BevelDepth); }
int TextView::bevelSegments() const { return d->face().integer(Property::BevelSegments); }
double TextView::smoothAngle() const { return d->face().number(Property::SmoothAngle); }
double TextView::lineSpacing() const { return d->face().number(Property::LineSpacing); }
double TextView::letterSpacing() const { return d->face().number(Property::LetterSpacing); }
double TextView::wrapWidth() const { return d->face().number(Property::WrapWidth); }
bool TextView::fit() const { return d->face().flag(Property::Fit); }
int TextView::antialiasing() const { return d->face().integer(Property::Antialiasing); }
bool TextView::monochrome() const { return d->face().flag(Property::Monochrome); }
int TextView::colorPalette() const { return d->face().integer(Property::Palette); }
QColor TextView::sideColor() const { return d->face().sideColor(); }

// Text, font, colours, vectors, alignment, picture and side colour have their own face setters;
// the rest go through write with the Qt property's name, the Property and a Variant of the
// property's type.
void TextView::setText(const QString& text) { d->face().setText(text); }
void TextView::setFont(const QFont& font) { d->face().setFont(font); }
void TextView::setExtrusion(double em) { d->face().write("extrusion", Property::Extrusion, Variant::real(em)); }
void TextView::setForegroundColor(const QColor& c) { d->face().setColor("foregroundColor", Property::ForeColor, c); }
void TextView::setBackgroundColor(const QColor& c) { d->face().setColor("backgroundColor", Property::BackColor, c); }
void TextView::setLightPosition(const QVector3D& v) { d->face().setVector("lightPosition", Property::LightX, v); }
void TextView::setPosition(const QVector3D& v) { d->face().setVector("position", Property::PositionX, v); }
void TextView::setScale(const QVector3D& v) { d->face().setVector("scale", Property::ScaleX, v); }
void TextView::setRotation(const QVector3D& degrees) { d->face().setVector("rotation", Property::AngleX, degrees); }
void TextView::setLighting(bool on) { d->face().write("lighting", Property::Lighting, Variant::boolean(on)); }
void TextView::setSpecular(double s) { d->face().write("specular", Property::Specular, Variant::real(s)); }
void TextView::setAlignment(Qt::Alignment alignment) { d->face().setAlignment(alignment); }
void TextView::setBackgroundImage(const QImage& image) { d->face().setPicture(image); }
void TextView::setQuality(int quality) { d->face().write("quality", Property::Quality, Variant::int32(quality)); }
void TextView::setTransparent(bool on) { d->face().write("transparent", Property::Transparent, Variant::boolean(on)); }
void TextView::setBevelSize(double em) { d->face().write("bevelSize", Property::BevelSize, Variant::real(em)); }
void TextView::setBevelDepth(double em) { d->face().write("bevelDepth", Property::BevelDepth, Variant::real(em)); }
void TextView::setBevelSegments(int n) { d->face().write("bevelSegments", Property::BevelSegments, Variant::int32(n)); }
void TextView::setSmoothAngle(double deg) { d->face().write("smoothAngle", Property::SmoothAngle, Variant::real(deg)); }
void TextView::setSideColor(const QColor& color) { d->face().setSideColor(color); }
void TextView::setLineSpacing(double f) { d->face().write("lineSpacing", Property::LineSpacing, Variant::real(f)); }
void TextView::setLetterSpacing(double em) { d->face().write("letterSpacing", Property::LetterSpacing, Variant::real(em)); }
void TextView::setWrapWidth(double em) { d->face().write("wrapWidth", Property::WrapWidth, Variant::real(em)); }
void TextView::setFit(bool fit) { d->face().write("fit", Property::Fit, Variant::boolean(fit)); }
void TextView::setAntialiasing(int n) { d->face().write("antialiasing", Property::Antialiasing, Variant::int32(n)); }
void TextView::setMonochrome(bool on) { d->face().write("monochrome", Property::Monochrome, Variant::boolean(on)); }
void TextView::setColorPalette(int n) { d->face().write("colorPalette", Property::Palette, Variant::int32(n)); }

// Not const: it goes through ensureRenderer and answers with its result.
bool TextView::hasOpenGL() { return d->ensureRenderer(); }
QString TextView::openGLProblem() const { return d->m_core.openGLProblem(); }
QString TextView::faceName() const { return d->m_core.faceName(); }
std::uint64_t TextView::frameCount() const noexcept { return d->m_frameCount; }
// Brings the whole frame up to date first; it returns a null QImage when ensureFrame returns
// false.
QImage TextView::renderedImage() { return d->ensureFrame(d->wholeFrame(), true) ? d->m_frame : QImage(); }
int TextView::characterAt(const QPoint& pos) const { return d->characterAt(pos); }

bool TextView::saveMesh(const QString& path, QString* error) const
{
    // A default MeshFileOptions carries the shared default values: a 10 mm cap height and 0
    // triangles.
    return saveMesh(path, MeshFileOptions(), error);
}

bool TextView::saveMesh(const QString& path, const MeshFileOptions& fileOptions, QString* error) const
{
    // The options' two values go to the core in this order: cap height, then triangle limit.
    return d->m_core.saveMesh(path, {fileOptions.capHeightMm(), fileOptions.maxTriangles()}, error);
}

// The geometry pointer is never null, so a view with nothing built still answers from its empty
// geometry.
std::size_t TextView::triangleCount() const { return d->m_core.geometry().geometry()->triangleCount(); }
std::size_t TextView::vertexCount() const { return d->m_core.geometry().geometry()->vertexCount(); }

// 4695 / 15 = 313 and 3975 / 15 = 265, at 15 twips per pixel (1440 twips per inch over 96 pixels
// per inch).
QSize TextView::sizeHint() const { return kPreferredSize; }
QSize TextView::minimumSizeHint() const { return kMinimumSize; }

void TextView::resizeEvent(QResizeEvent* event)
{
    // The base handles the event before the core hears of the new size.
    QWidget::resizeEvent(event);
    d->m_core.sizeChanged();
}

namespace {

// Whether a paint is a picture taken of the view (QWidget::grab(), render()) rather than the
// window's own: it goes into something other than the window's backing store. A view in a
// graphics scene, or under a graphics effect (its own or an ancestor's), always paints into
// something else, and those paints are the window's.
bool paintsPicture(QWidget& view, const QPainter& painter)
{
    if (view.window()->graphicsProxyWidget())
        return false;
    // Walks from the view up through its parents and stops after the window itself, so an effect
    // on any ancestor within the window counts.
    for (const QWidget* w = &view; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->graphicsEffect())
            return false;
    }
    QBackingStore* store = view.backingStore();
    const QPaintEngine* engine = painter.paintEngine();
    // Otherwise it is the window's paint exactly when the painter draws on the backing store's own
    // device; no backing store or no engine counts as a picture.
    return !store || !engine || engine->paintDevice() != store->paintDevice();
}

} // namespace

void TextView::paintEvent(QPaintEvent* event)
{
    // The painter must exist before paintsPicture, which compares its paint engine's device with
    // the backing store's.
    QPainter painter(this);
    // Only the event's exposed rectangle is handed on.
    d->paint(painter, event->rect(), paintsPicture(*this, painter));
}

} // namespace morvex
