#include "quick/QuickTextGeometry.h"

#include "quick/QuickLogging.h"

#include "quick/MeshPoint.h"
#include "scene/FrameSettings.h"
#include "viewcore/ExitWaits.h"
#include "viewcore/FailureMessage.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewText.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QMetaProperty>

#include <algorithm>
#include <cstring>
#include <exception>

namespace morvex::quick {
namespace {

constexpr int kStride = 6 * sizeof(float);
constexpr float kPointTolerance = 0.01f; // em

// The letters' size: one em is a tenth of the font's point size in the model's space, as it is
// in the view's world.
float unitsPerEmOf(const TextViewProperties& properties)
{
    return static_cast<float>(properties.font().pointSize() * ViewLook::kWorldUnitsPerPoint);
}

// Runs on the thread that finished the build (a pool thread): the flattened mesh and its
// buffers at the font's size, so that the GUI thread only swaps them in.
PreparedMesh prepare(const TextSolid& solid, float unitsPerEm)
{
    PreparedMesh prepared;
    prepared.solid = solid;
    prepared.unitsPerEm = unitsPerEm;
    const TextMeshData& mesh = solid.mesh();
    const std::size_t vertices = mesh.vertexCount();
    prepared.vertices.resize(static_cast<qsizetype>(vertices * kStride));
    auto* out = reinterpret_cast<float*>(prepared.vertices.data());
    const float* positions = mesh.positions().data();
    const float* normals = mesh.normals().data();
    for (std::size_t v = 0; v < vertices; ++v) {
        for (std::size_t i = 0; i < 3; ++i)
            out[v * 6 + i] = positions[v * 3 + i] * unitsPerEm;
        std::memcpy(out + v * 6 + 3, normals + v * 3, 3 * sizeof(float));
    }
    prepared.indices = QByteArray(reinterpret_cast<const char*>(mesh.indices().data()),
                                  static_cast<qsizetype>(mesh.indices().size() * sizeof(std::uint32_t)));
    return prepared;
}

} // namespace

QuickTextGeometry::QuickTextGeometry(QQuick3DObject* parent)
    : QQuick3DGeometry(parent), m_face(*this, "TextGeometry", lcMorvexQuick, [this](Property) { scheduleBuild(); })
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &QuickTextGeometry::buildFinished);
    // A font that became available may build a text that failed for want of one, as it brings
    // back a view's.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] {
            if (m_status == Error)
                scheduleBuild();
        });
    }
    // Laid out from the start: Quick 3D reads the stride of a geometry with no data yet.
    apply(PreparedMesh{});
    // Made from C++ rather than QML (no classBegin), it builds once the event loop runs.
    QMetaObject::invokeMethod(this, [this] {
        if (m_complete && m_status == Null && !m_buildQueued && !m_build.isRunning())
            startBuild();
    }, Qt::QueuedConnection);
}

QuickTextGeometry::~QuickTextGeometry()
{
    // A cancelled build stops at its next check. It is not waited for here (its last step, the
    // mesh's buffers, may run on for seconds): the application waits for it as it ends, so that
    // it never outlives the fonts.
    m_watcher.disconnect(this);
    m_build.cancel();
    waitBeforeApplicationEnds([build = m_build] { return build.isFinished(); },
                              [build = m_build]() mutable {
                                  try {
                                      build.waitForFinished();
                                  } catch (...) {
                                      // a failed build's error, which nobody is left to hear
                                  }
                              });
}

QString QuickTextGeometry::text() const { return m_face.text(); }
QFont QuickTextGeometry::font() const { return m_face.font(); }
double QuickTextGeometry::extrusion() const { return m_face.properties().number(Property::Extrusion); }
double QuickTextGeometry::bevelSize() const { return m_face.properties().number(Property::BevelSize); }
double QuickTextGeometry::bevelDepth() const { return m_face.properties().number(Property::BevelDepth); }
int QuickTextGeometry::bevelSegments() const { return m_face.properties().integer(Property::BevelSegments); }
int QuickTextGeometry::quality() const { return m_face.properties().integer(Property::Quality); }
Qt::Alignment QuickTextGeometry::alignment() const { return m_face.alignment(); }
double QuickTextGeometry::lineSpacing() const { return m_face.properties().number(Property::LineSpacing); }
double QuickTextGeometry::letterSpacing() const { return m_face.properties().number(Property::LetterSpacing); }
double QuickTextGeometry::wrapWidth() const { return m_face.properties().number(Property::WrapWidth); }
double QuickTextGeometry::smoothAngle() const { return m_face.properties().number(Property::SmoothAngle); }
int QuickTextGeometry::triangleCount() const { return static_cast<int>(m_solid.mesh().triangleCount()); }

void QuickTextGeometry::setText(const QString& text) { m_face.setText(text); }
void QuickTextGeometry::setFont(const QFont& font) { m_face.setFont(font); }

void QuickTextGeometry::setExtrusion(double em) { m_face.write("extrusion", Property::Extrusion, Variant::real(em)); }
void QuickTextGeometry::setBevelSize(double em) { m_face.write("bevelSize", Property::BevelSize, Variant::real(em)); }
void QuickTextGeometry::setBevelDepth(double em) { m_face.write("bevelDepth", Property::BevelDepth, Variant::real(em)); }
void QuickTextGeometry::setBevelSegments(int segments)
{
    m_face.write("bevelSegments", Property::BevelSegments, Variant::int32(segments));
}
void QuickTextGeometry::setQuality(int quality) { m_face.write("quality", Property::Quality, Variant::int32(quality)); }
void QuickTextGeometry::setAlignment(Qt::Alignment alignment) { m_face.setAlignment(alignment); }
void QuickTextGeometry::setLineSpacing(double factor)
{
    m_face.write("lineSpacing", Property::LineSpacing, Variant::real(factor));
}
void QuickTextGeometry::setLetterSpacing(double em)
{
    m_face.write("letterSpacing", Property::LetterSpacing, Variant::real(em));
}
void QuickTextGeometry::setWrapWidth(double em) { m_face.write("wrapWidth", Property::WrapWidth, Variant::real(em)); }
void QuickTextGeometry::setSmoothAngle(double degrees)
{
    m_face.write("smoothAngle", Property::SmoothAngle, Variant::real(degrees));
}

void QuickTextGeometry::setAsynchronous(bool asynchronous)
{
    if (asynchronous == m_asynchronous)
        return;
    m_asynchronous = asynchronous;
    emit asynchronousChanged();
}

int QuickTextGeometry::characterAt(const QVector3D& origin, const QVector3D& direction) const
{
    return m_solid.characterAt(origin / m_unitsPerEm, direction);
}

int QuickTextGeometry::characterAtPoint(const QVector3D& point) const
{
    return quick::characterAtPoint(m_solid.mesh(), point / m_unitsPerEm, kPointTolerance);
}

namespace {

// A property of a gadget held by a QVariant (Quick 3D's pick result), by name.
QVariant gadgetProperty(const QVariant& gadget, const char* name)
{
    const QMetaObject* meta = gadget.metaType().metaObject();
    const int index = meta ? meta->indexOfProperty(name) : -1;
    return index < 0 ? QVariant() : meta->property(index).readOnGadget(gadget.constData());
}

QVector3D callVector(QObject* object, const char* method, const QVector3D& argument, bool* ok)
{
    QVector3D result;
    *ok = *ok && object &&
          QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVector3D, result), Q_ARG(QVector3D, argument));
    return result;
}

} // namespace

// The camera a View3D draws with: the one it names, else the first in its scene, as Quick 3D
// takes it.
QObject* viewCamera(QObject* view)
{
    if (auto* camera = view->property("camera").value<QObject*>())
        return camera;
    const QList<QObject*> objects = view->findChildren<QObject*>();
    const auto first = std::find_if(objects.begin(), objects.end(),
                                    [](const QObject* o) { return o->inherits("QQuick3DCamera"); });
    return first == objects.end() ? nullptr : *first;
}

int QuickTextGeometry::characterAtPick(QObject* view, const QVariant& pickResult) const
{
    const QVariant hit = gadgetProperty(pickResult, "objectHit");
    if (!hit.isValid() || !view || !view->inherits("QQuick3DViewport")) {
        qCWarning(lcMorvexQuick).nospace() << "TextGeometry: characterAtPick takes the View3D and its pick result, got "
                                           << view << " and " << pickResult;
        return -1;
    }
    auto* model = hit.value<QObject*>();
    if (!model || model->property("geometry").value<QObject*>() != this)
        return -1;
    QObject* camera = viewCamera(view);
    if (!camera) {
        qCWarning(lcMorvexQuick) << "TextGeometry: characterAtPick: the View3D has no camera";
        return -1;
    }
    // The pick's ray: from where it meets the camera's near plane through the point hit.
    const QVector3D scenePoint = gadgetProperty(pickResult, "scenePosition").value<QVector3D>();
    bool ok = true;
    const QVector3D onViewport = callVector(camera, "mapToViewport", scenePoint, &ok);
    const QVector3D nearPoint = callVector(camera, "mapFromViewport", QVector3D(onViewport.x(), onViewport.y(), 0), &ok);
    const QVector3D origin = callVector(model, "mapPositionFromScene", nearPoint, &ok);
    const QVector3D through = callVector(model, "mapPositionFromScene", scenePoint, &ok);
    if (!ok)
        return -1;
    return characterAt(origin, through - origin);
}

void QuickTextGeometry::classBegin()
{
    m_complete = false;
}

void QuickTextGeometry::componentComplete()
{
    QQuick3DGeometry::componentComplete();
    m_complete = true;
    startBuild();
}

TextDescription QuickTextGeometry::description() const
{
    return viewDescription(m_face.properties(), m_face.text());
}

void QuickTextGeometry::scheduleBuild()
{
    // A build under way is for a shape that is no longer wanted.
    m_buildWanted = false;
    m_build.cancel();
    if (!m_complete || m_buildQueued)
        return;
    m_buildQueued = true;
    QMetaObject::invokeMethod(this, &QuickTextGeometry::startBuild, Qt::QueuedConnection);
}

void QuickTextGeometry::startBuild()
{
    m_buildQueued = false;
    m_buildWanted = false;
    m_build.cancel();
    const TextDescription d = description();
    if (d.text().isEmpty()) {
        m_watcher.setFuture(QFuture<PreparedMesh>());
        m_build = {};
        apply(PreparedMesh{});
        setStatus(Null);
        return;
    }
    const float unitsPerEm = unitsPerEmOf(m_face.properties());
    if (!m_asynchronous) {
        try {
            apply(prepare(buildText(d), unitsPerEm));
            setStatus(Ready);
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
        }
        return;
    }
    m_build = buildTextAsync(d).then([unitsPerEm](const TextSolid& solid) { return prepare(solid, unitsPerEm); });
    m_buildWanted = true;
    m_watcher.setFuture(m_build);
    setStatus(Loading);
}

void QuickTextGeometry::buildFinished()
{
    // The watcher reports only the build it watches now, the latest. A failed build reads as
    // cancelled too (a QFuture with an exception is), so the flag tells a build dropped for a
    // newer shape, which is queued, from one that failed.
    if (!m_buildWanted)
        return;
    QFuture<PreparedMesh> build = m_watcher.future();
    try {
        build.waitForFinished(); // rethrows the build's error
        if (build.resultCount() == 0)
            return;
        apply(build.result());
        setStatus(Ready);
    } catch (...) {
        // The library's own words, "out of memory" for memory the mesh's buffers could not get
        // either, rather than the allocator's.
        fail(currentFailureMessage());
    }
}

void QuickTextGeometry::apply(const PreparedMesh& prepared)
{
    m_solid = prepared.solid;
    m_unitsPerEm = prepared.unitsPerEm;
    const TextMeshData& mesh = m_solid.mesh();
    const QVector3D boundsMin = mesh.boundsMin() * m_unitsPerEm, boundsMax = mesh.boundsMax() * m_unitsPerEm;
    clear();
    setPrimitiveType(PrimitiveType::Triangles);
    setStride(kStride);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    setVertexData(prepared.vertices);
    setIndexData(prepared.indices);
    if (mesh.triangleCount() > 0) {
        setBounds(boundsMin, boundsMax);
        addSubset(static_cast<int>(mesh.faces().first), static_cast<int>(mesh.faces().count), boundsMin, boundsMax,
                  QStringLiteral("faces"));
        addSubset(static_cast<int>(mesh.sides().first), static_cast<int>(mesh.sides().count), boundsMin, boundsMax,
                  QStringLiteral("sides"));
    } else {
        setBounds({}, {});
    }
    update();
    emit meshChanged();
}

void QuickTextGeometry::fail(const QString& why)
{
    qCWarning(lcMorvexQuick).noquote() << "TextGeometry: cannot build the text:" << why;
    apply(PreparedMesh{});
    setStatus(Error, why);
}

void QuickTextGeometry::setStatus(Status status, const QString& error)
{
    if (status == m_status && error == m_errorString)
        return;
    m_status = status;
    m_errorString = error;
    emit statusChanged();
}

} // namespace morvex::quick
