#include "viewcore/ViewCore.h"

#include "export/ExportError.h"
#include "export/TextExport.h"
#include "scene/CharacterAt.h"
#include "viewcore/FailureMessage.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewMessages.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"

#include <QGuiApplication>

#include <mutex>
#include <set>
#include <string>

namespace morvex {
namespace {

// A view's one warning about drawing at all: once per face type and process.
void reportOnce(const char* typeName, PropertyFace::Category category, const QString& line)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        const std::lock_guard lock(mutex);
        if (!reported.insert(typeName).second)
            return;
    }
    qCWarning(category).noquote() << line;
}

} // namespace

MeshFileOptions meshFileOptions(const QVariantMap& map)
{
    MeshFileOptions options;
    for (auto it = map.begin(); it != map.end(); ++it) {
        bool ok = false;
        if (it.key() == QLatin1String("capHeightMm")) {
            options.capHeightMm = it.value().toDouble(&ok);
        } else if (it.key() == QLatin1String("maxTriangles")) {
            const qlonglong triangles = it.value().toLongLong(&ok);
            ok = ok && triangles >= 0;
            options.maxTriangles = static_cast<std::size_t>(triangles);
        } else {
            throw InvalidArgumentError("invalid argument: no file option is called \"" + it.key().toStdString() +
                                       "\"; the options are capHeightMm and maxTriangles");
        }
        if (!ok)
            throw InvalidArgumentError("invalid argument: " + it.key().toStdString() + " takes " +
                                       (it.key() == QLatin1String("capHeightMm") ? "a number" : "a count of 0 or more") +
                                       ", got " + it.value().toString().toStdString());
    }
    return options;
}

ViewCore::ViewCore(QObject& face, const char* typeName, PropertyFace::Category category, Hooks hooks,
                   std::initializer_list<PropertyFace::Rename> renames)
    : m_hooks(std::move(hooks)),
      m_face(face, typeName, category, [this](Property p) { propertyChanged(p); }, renames),
      m_geometry([this] { ++m_content; redraw(); },
                 [this](const GeometryOutcome& o, bool repeated) { geometryFailed(o, repeated); })
{
    // A font that became available (an application font, a newly installed one) lets a view that
    // had none draw; views that draw keep their geometry, and idle ones stay idle.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_fontsAdded = QObject::connect(app, &QGuiApplication::fontDatabaseChanged, &face, [this] {
            if (m_geometry.fontsChanged())
                redraw();
        });
    }
}

// A build under way is cancelled and left to end on its own (ViewGeometry's destructor).
ViewCore::~ViewCore()
{
    QObject::disconnect(m_fontsAdded);
}

QString ViewCore::prefix(const char* words) const
{
    return QLatin1String(m_face.typeName()) + QLatin1String(words);
}

void ViewCore::redraw()
{
    if (m_hooks.redraw)
        m_hooks.redraw();
}

bool ViewCore::showsInFrame(Property property) const
{
    switch (property) {
    case Property::BackColor:
    case Property::Picture: return !m_face.flag(Property::Transparent);
    case Property::LightX:
    case Property::LightY:
    case Property::LightZ:
    case Property::Specular: return m_face.flag(Property::Lighting);
    default: return true;
    }
}

void ViewCore::propertyChanged(Property property)
{
    if (property == Property::Picture)
        m_pictureStale = true;
    if (m_hooks.changed)
        m_hooks.changed(property);
    if (propertyInfo(property).effect == Effect::Geometry) {
        // The frame goes stale once the new geometry is there: until a background build
        // finishes, the frame drawn last still shows what is drawn.
        m_geometry.invalidate();
        redraw();
        return;
    }
    if (!showsInFrame(property))
        return; // kept for when it shows: the light once lighting is on, the picture once opaque
    ++m_content;
    redraw();
}

void ViewCore::updateGeometry(bool waitForText)
{
    if (m_geometry.update([this] { return viewTextShape(m_face.properties(), m_face.text()); }, waitForText))
        ++m_content;
}

const TextGeometry* ViewCore::currentGeometry()
{
    updateGeometry(true);
    const TextGeometry* geometry = m_geometry.geometry().get();
    return !m_geometry.stale() && !geometry->empty() ? geometry : nullptr;
}

QString ViewCore::faceName() const
{
    return drawnFaceName(m_face.properties());
}

void ViewCore::geometryFailed(const GeometryOutcome& outcome, bool repeated)
{
    // Nothing drawn rather than the host stopped, with the reason over the frame; the next
    // change of shape (or a font added, when there was none) tries again.
    if (repeated)
        return;
    const PropertyFace::Category category = m_face.category();
    if (outcome.kind == GeometryOutcome::Kind::NoFont)
        qCWarning(category).noquote() << prefix(": no font could be loaded:") << outcome.message;
    else
        qCWarning(category).noquote() << prefix(": cannot build the text's geometry:") << outcome.message;
}

FrameSettings ViewCore::frameSettings(QSize logical, double ratio) const
{
    const TextGeometry& geometry = *m_geometry.geometry();
    return makeFrameSettings(m_face.properties(), logical, ratio, geometry.centre(),
                             {geometry.boundsMin, geometry.boundsMax});
}

int ViewCore::samples() const
{
    return gl::samplesPerPixel(m_face.integer(Property::Antialiasing));
}

gl::FrameRequest ViewCore::frameRequest(QSize logical, double ratio, QRect visible)
{
    gl::FrameRequest request;
    request.settings = frameSettings(logical, ratio);
    request.visibleRect = visible;
    request.geometry = m_geometry.geometry();
    request.batches = m_geometry.batches();
    request.geometryVersion = m_geometry.version();
    if (m_pictureStale) {
        const PicturePixels pixels = picturePixels(m_face.properties().picture());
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
    request.samples = samples();
    return request;
}

int ViewCore::characterAt(QSize logical, double ratio, QPointF devicePixel)
{
    updateGeometry(false);
    return morvex::characterAt(*m_geometry.geometry(), frameSettings(logical, ratio), devicePixel,
                               m_geometry.picking().get());
}

void ViewCore::loseOpenGL(const QString& why, const QString& shown)
{
    m_glLost = true;
    m_glProblem = why;
    m_glShown = shown;
    reportOnce(m_face.typeName(), m_face.category(),
               QStringLiteral("%1 shows a message instead of text: %2").arg(QLatin1String(m_face.typeName()), why));
}

void ViewCore::openGLBack()
{
    m_glLost = false;
    m_glProblem.clear();
    m_glShown.clear();
    ++m_content;
}

bool ViewCore::frameAnswered(const gl::FinishedFrame& frame)
{
    using Status = gl::FinishedFrame::Status;
    switch (frame.status) {
    case Status::NoOpenGL: return false;
    case Status::TooLarge:
        // OpenGL works; only this size does not. The next frame of a size that fits draws again.
        m_sizeProblem = tooLargeMessage(frame.asked.width(), frame.asked.height(), frame.problem);
        if (frame.asked != m_loggedSize) {
            m_loggedSize = frame.asked;
            qCWarning(m_face.category()).noquote() << prefix(": no frame drawn:") << frame.problem;
        }
        return true;
    case Status::Drawn: m_sizeProblem.clear(); return true;
    }
    return true;
}

ViewMessage ViewCore::message() const
{
    if (m_glLost)
        return {m_glShown, true};
    if (!m_sizeProblem.isEmpty())
        return {m_sizeProblem, true};
    if (!m_geometry.fontProblem().isEmpty())
        return {noFontMessage(), false};
    if (!m_geometry.problem().isEmpty())
        return {cannotBuildMessage(m_geometry.problem()), false};
    return {};
}

bool ViewCore::saveMesh(const QString& path, const MeshFileOptions& options, QString* error)
{
    QString message;
    try {
        // The geometry the view draws, when it has it; a build under way is waited for, so a long
        // text is not built a second time here.
        const ExportFormat format = exportFormatForPath(path);
        const TextGeometry* geometry = currentGeometry();
        if (geometry && options.maxTriangles > 0 && geometry->triangleCount() > options.maxTriangles)
            throw ExportError("the text makes " + std::to_string(geometry->triangleCount()) +
                              " triangles, more than the " + std::to_string(options.maxTriangles) +
                              " allowed; nothing was written");
        const TextViewProperties& p = m_face.properties();
        TextExportOptions exportOptions;
        exportOptions.format = format;
        exportOptions.capHeightMm = options.capHeightMm; // refused there unless finite and above 0
        exportOptions.faceColor = qtColor(p.color(Property::ForeColor));
        exportOptions.sideColor = qtColor(p.sideColor());
        exportText(viewTextShape(p, m_face.text()), exportOptions, path, {nullptr, geometry});
        if (error)
            error->clear();
        return true;
    } catch (...) {
        message = currentFailureMessage();
    }
    qCWarning(m_face.category()).noquote() << prefix(": saveMesh failed:") << message;
    if (error)
        *error = message;
    return false;
}

} // namespace morvex
