#include <morvex/TextView.h>

#include "export/ExportError.h"
#include "export/TextExport.h"
#include "viewcore/FailureMessage.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewText.h"
#include "widget/TextViewPrivate.h"
#include "widget/ViewLogging.h"

#include <QBackingStore>
#include <QGraphicsEffect>
#include <QGraphicsProxyWidget>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <vector>

// The widget's Qt face: getters read the property set, setters write it through
// TextViewPrivate (which announces the change), and the widget's events hand over to it.
// What happens behind it is in TextViewPrivate.h.

namespace morvex {
namespace {

// The design's size, 4695 x 3975 twips.
constexpr QSize kPreferredSize(313, 265);
constexpr QSize kMinimumSize(32, 24);

} // namespace

TextView::TextView(QWidget* parent) : QWidget(parent), d(std::make_unique<TextViewPrivate>(*this))
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, !isTransparent());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] { d->fontsChanged(); });
}

TextView::~TextView() = default;

QString TextView::text() const { return d->qtText(); }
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
bool TextView::fit() const { return d->properties().flag(Property::Fit); }
int TextView::antialiasing() const { return d->properties().integer(Property::Antialiasing); }
bool TextView::monochrome() const { return d->properties().flag(Property::Monochrome); }
int TextView::colorPalette() const { return d->properties().integer(Property::Palette); }

QColor TextView::sideColor() const
{
    const auto color = d->properties().optionalColor(Property::SideColor);
    return color ? qtColor(*color) : QColor();
}

void TextView::setText(const QString& text)
{
    d->setQtText(text);
}

void TextView::setFont(const QFont& font)
{
    const bool taken = d->write("font", [&] {
        return std::vector<std::pair<Property, Variant>>{{Property::Font, fontValue(font, d->properties().font())}};
    });
    if (taken)
        d->noteStandInFace();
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
void TextView::setFit(bool fit) { d->write("fit", Property::Fit, Variant::boolean(fit)); }
void TextView::setMonochrome(bool monochrome)
{
    d->write("monochrome", Property::Monochrome, Variant::boolean(monochrome));
}
void TextView::setColorPalette(int palette) { d->write("colorPalette", Property::Palette, Variant::int32(palette)); }
void TextView::setAntialiasing(int samples)
{
    d->write("antialiasing", Property::Antialiasing, Variant::int32(samples));
}

bool TextView::hasOpenGL() { return d->ensureRenderer(); }
QString TextView::openGLProblem() const { return d->m_glProblem; }
QString TextView::faceName() const { return drawnFaceName(d->properties()); }
std::uint64_t TextView::frameCount() const noexcept { return d->m_frameCount; }
QImage TextView::renderedImage() { return d->ensureFrame(d->wholeFrame(), true) ? d->m_frame : QImage(); }
int TextView::characterAt(const QPoint& pos) const { return d->characterAt(pos); }

bool TextView::saveMesh(const QString& path, QString* error) const
{
    return saveMesh(path, MeshFileOptions(), error);
}

bool TextView::saveMesh(const QString& path, const MeshFileOptions& fileOptions, QString* error) const
{
    QString message;
    try {
        // The geometry the view draws, when it has it; a build under way is waited for, so a long
        // text is not built a second time here.
        const ExportFormat format = exportFormatForPath(path);
        const TextGeometry* geometry = d->currentGeometry();
        if (geometry && fileOptions.maxTriangles() > 0 && geometry->triangleCount() > fileOptions.maxTriangles())
            throw ExportError("the text makes " + std::to_string(geometry->triangleCount()) +
                              " triangles, more than the " + std::to_string(fileOptions.maxTriangles()) +
                              " allowed; nothing was written");
        const TextViewProperties& p = d->properties();
        TextExportOptions options;
        options.format = format;
        options.capHeightMm = fileOptions.capHeightMm(); // refused there unless finite and above 0
        options.faceColor = qtColor(p.color(Property::ForeColor));
        options.sideColor = qtColor(p.sideColor());
        exportText(viewTextShape(p), options, path, {nullptr, geometry});
        if (error)
            error->clear();
        return true;
    } catch (...) {
        message = currentFailureMessage();
    }
    qCWarning(lcMorvexView).noquote() << "TextView: saveMesh failed:" << message;
    if (error)
        *error = message;
    return false;
}

std::size_t TextView::triangleCount() const { return d->m_geometry.geometry()->triangleCount(); }
std::size_t TextView::vertexCount() const { return d->m_geometry.geometry()->vertexCount(); }

QSize TextView::sizeHint() const { return kPreferredSize; }
QSize TextView::minimumSizeHint() const { return kMinimumSize; }

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->sizeChanged();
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
    for (const QWidget* w = &view; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->graphicsEffect())
            return false;
    }
    QBackingStore* store = view.backingStore();
    const QPaintEngine* engine = painter.paintEngine();
    return !store || !engine || engine->paintDevice() != store->paintDevice();
}

} // namespace

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    d->paint(painter, event->rect(), paintsPicture(*this, painter));
}

} // namespace morvex
