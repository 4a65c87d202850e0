/*
 * Makes one OpenGL 3.3 core context per thread, or wraps a context someone else keeps current, and
 * holds the shaders, mesh cache and shared framebuffers of its renderers. acquire() returns the
 * thread's context from a thread_local weak pointer and makes one with its own offscreen surface
 * only on the application's thread; start() does so on another thread with a lent surface;
 * adoptCurrent() keeps one wrapper per foreign context in a locked map. Both constructors check
 * the version, resolve the functions and call makeShared(). release() frees listeners, targets,
 * meshes and programs while current, then drops the context and surface.
 */
#include "gl/RenderContext.h"

#include "gl/DriverShaderCache.h"
#include "gl/GlErrors.h"
#include "gl/RenderTarget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <QThread>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace morvex::gl {
namespace {

// Weak, so the context ends with its last renderer; thread_local, so each thread sees only its
// own.
std::weak_ptr<RenderContext>& current()
{
    thread_local std::weak_ptr<RenderContext> instance;
    return instance;
}

bool onApplicationThread()
{
    // False when there is no application object, so no context is made on demand before it exists
    // or after it is gone.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void checkCanDraw()
{
    // Checked on every call, even when a live context exists, so setting the variable makes every
    // later acquire() fail.
    if (qEnvironmentVariableIsSet(RenderContext::kDisableVariable))
        throw OpenGLUnavailableError(std::string("create OpenGL context: turned off by ") +
                                     RenderContext::kDisableVariable);
    // A non-GUI application object cannot make surfaces; qobject_cast returns null for it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw OpenGLUnavailableError("create OpenGL context: there is no QGuiApplication");
}

std::string versionText(const QSurfaceFormat& format)
{
    // A 4.1 core context reads "4.1 core"; with no profile it is just the version, as "2.1".
    const char* profile = format.profile() == QSurfaceFormat::CoreProfile            ? " core"
                          : format.profile() == QSurfaceFormat::CompatibilityProfile ? " compatibility"
                                                                                     : "";
    return std::to_string(format.majorVersion()) + "." + std::to_string(format.minorVersion()) + profile;
}

} // namespace

std::shared_ptr<RenderContext> RenderContext::acquire()
{
    checkCanDraw();
    // A context that the application's teardown released (alive() false) is replaced with a new
    // one, not returned.
    if (std::shared_ptr<RenderContext> live = current().lock(); live && live->alive())
        return live;
    if (!onApplicationThread())
        throw OpenGLUnavailableError("create OpenGL context: this thread has none (only the application's "
                                     "thread makes one on demand)");
    keepDriverCacheOutOfTheWay(); // the disk may have filled since the library was loaded
    std::unique_ptr<QOffscreenSurface> surface = makeSurface();
    // The reference is taken before the move, since surface is empty afterwards.
    QOffscreenSurface& drawnOn = *surface;
    // The constructor is private, so make_shared cannot reach it and new is used.
    std::shared_ptr<RenderContext> made(new RenderContext(drawnOn, std::move(surface)));
    current() = made;
    return made;
}

std::unique_ptr<QOffscreenSurface> RenderContext::makeSurface()
{
    checkCanDraw();
    if (!onApplicationThread())
        throw OpenGLUnavailableError("create offscreen surface: only on the application's thread");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The context asks for this format through requestedFormat(), and its constructor refuses
    // anything below 3.3 core.
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0); // frames go to our own framebuffers
    // No default depth or samples: RenderTarget makes its own framebuffers with them.
    format.setSamples(0);
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    if (!surface->isValid())
        throw OpenGLUnavailableError("create offscreen surface: the platform made none");
    return surface;
}

std::shared_ptr<RenderContext> RenderContext::start(QOffscreenSurface& surface)
{
    checkCanDraw();
    if (!surface.isValid())
        throw OpenGLUnavailableError("create OpenGL context: no surface to draw on");
    // No owned surface: the caller keeps it, and release() only forgets the pointer.
    std::shared_ptr<RenderContext> made(new RenderContext(surface, nullptr));
    current() = made;
    return made;
}

bool RenderContext::exists()
{
    const std::shared_ptr<RenderContext> live = current().lock();
    return live && live->alive();
}

RenderContext::RenderContext(QOffscreenSurface& surface, std::unique_ptr<QOffscreenSurface> owned)
    : m_ownSurface(std::move(owned)), m_surface(&surface)
{
    m_context = std::make_unique<QOpenGLContext>();
    // For a surface from makeSurface() this asks for 3.3 core.
    m_context->setFormat(m_surface->requestedFormat());
    if (!m_context->create())
        throw OpenGLUnavailableError("create OpenGL context: the platform made none");
    const QSurfaceFormat actual = m_context->format();
    // The driver may give another version than asked: 3.2 core or 4.6 compatibility are refused
    // here, 4.6 core is accepted.
    if (m_context->isOpenGLES() || actual.profile() != QSurfaceFormat::CoreProfile ||
        qMakePair(actual.majorVersion(), actual.minorVersion()) < qMakePair(3, 3))
        throw OpenGLUnavailableError("create OpenGL context: asked for 3.3 core, got " + versionText(actual) +
                                     (m_context->isOpenGLES() ? " ES" : ""));
    // Left current, as makeShared() builds GL objects at once.
    if (!m_context->makeCurrent(m_surface))
        throw OpenGLUnavailableError("make OpenGL context current: refused");

    // The factory yields null when the context cannot provide these functions.
    Functions* gl = QOpenGLVersionFunctionsFactory::get<Functions>(m_context.get());
    if (!gl || !gl->initializeOpenGLFunctions())
        throw OpenGLUnavailableError("resolve OpenGL 3.3 core functions: some are missing");
    makeShared(*gl);
    // Qt calls this from the application object's destructor while the platform still exists;
    // GL objects must be gone by then. Another thread's context is ended by that thread's owner.
    m_ownsPostRoutine = onApplicationThread();
    // releaseAtApplicationEnd acts on the application thread's current() entry, so only a context
    // made on that thread registers it.
    if (m_ownsPostRoutine)
        qAddPostRoutine(&RenderContext::releaseAtApplicationEnd);
}

RenderContext::RenderContext(QOpenGLContext& adopted) : m_adopted(&adopted)
{
    const QSurfaceFormat actual = adopted.format();
    // Unlike an owned context, either profile passes, so a 4.x compatibility context is accepted.
    if (adopted.isOpenGLES() || qMakePair(actual.majorVersion(), actual.minorVersion()) < qMakePair(3, 3))
        throw OpenGLUnavailableError("use the current OpenGL context: 3D text needs desktop OpenGL 3.3 or later, "
                                     "it is " + versionText(actual) + (adopted.isOpenGLES() ? " ES" : ""));
    Functions* gl = QOpenGLVersionFunctionsFactory::get<Functions>(&adopted);
    if (!gl || !gl->initializeOpenGLFunctions())
        throw OpenGLUnavailableError("use the current OpenGL context: its OpenGL 3.3 functions are missing");
    makeShared(*gl);
    // Its objects go just before it does, while it is current.
    m_adoptedEnds = QObject::connect(&adopted, &QOpenGLContext::aboutToBeDestroyed, [this] { release(); });
}

void RenderContext::makeShared(Functions& gl)
{
    m_gl = &gl;
    try {
        m_textProgram = std::make_unique<ShaderProgram>(gl, QStringLiteral(":/morvex/shaders/text.vert"),
                                                        QStringLiteral(":/morvex/shaders/text.frag"));
        const ShaderProgram& p = *m_textProgram;
        // Braced initialisation assigns by position, so this order must match TextUniforms'
        // fields, modelView first and shininess last.
        m_textUniforms = {p.uniform("uModelView"), p.uniform("uProjection"),    p.uniform("uNormalMatrix"),
                          p.uniform("uColor"),     p.uniform("uLightPosition"), p.uniform("uLighting"),
                          p.uniform("uAmbient"),   p.uniform("uSpecular"),      p.uniform("uShininess")};
        m_pictureProgram = std::make_unique<ShaderProgram>(gl, QStringLiteral(":/morvex/shaders/picture.vert"),
                                                           QStringLiteral(":/morvex/shaders/picture.frag"));
        m_pictureRect = m_pictureProgram->uniform("uRect");
        // The sampler is set once to texture unit 0, so the picture texture must be bound on unit
        // 0 when this program draws.
        gl.glUseProgram(m_pictureProgram->id());
        gl.glUniform1i(m_pictureProgram->uniform("uPicture"), 0);
        gl.glUseProgram(0);
        m_meshes = std::make_unique<GpuMeshCache>(gl);
    } catch (...) {
        release();
        throw;
    }
}

std::shared_ptr<RenderContext> RenderContext::adoptCurrent()
{
    checkCanDraw();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        throw OpenGLUnavailableError("use the current OpenGL context: none is current on this thread");
    // One map for all threads, keyed by the foreign context's pointer, hence the mutex.
    static std::mutex mutex;
    static std::map<QOpenGLContext*, std::weak_ptr<RenderContext>> adopted;
    const std::lock_guard lock(mutex);
    // Dropping expired entries first means a new context made at a freed one's address gets a
    // fresh wrapper.
    std::erase_if(adopted, [](const auto& entry) { return entry.second.expired(); });
    // operator[] inserts an empty weak_ptr when the context is new, whose lock() yields null.
    if (std::shared_ptr<RenderContext> live = adopted[context].lock(); live && live->alive())
        return live;
    std::shared_ptr<RenderContext> made(new RenderContext(*context));
    adopted[context] = made;
    return made;
}

RenderContext::~RenderContext()
{
    // Unregistered first, so the application's teardown does not reach a context being destroyed.
    if (m_ownsPostRoutine)
        qRemovePostRoutine(&RenderContext::releaseAtApplicationEnd);
    release();
    QObject::disconnect(m_adoptedEnds);
}

void RenderContext::releaseAtApplicationEnd()
{
    // Runs on the application's thread, so this releases that thread's context only; other threads
    // end theirs themselves.
    if (const std::shared_ptr<RenderContext> live = current().lock())
        live->release();
}

void RenderContext::release() noexcept
{
    // An adopted context is freed only while it is current (its owner destroys what is left).
    const bool current = m_gl && (m_adopted ? QOpenGLContext::currentContext() == m_adopted
                                            : m_context && m_context->makeCurrent(m_surface));
    // When an owned context cannot be made current, or an adopted one is not current here, no GL
    // object is freed; the pointers below are still dropped.
    if (current) {
        // Views first: their framebuffers and buffers, then what they shared.
        const auto listeners = std::move(m_listeners);
        // The listeners were moved out first, so one that calls removeReleaseListener does not
        // change the list being walked; clear() leaves the moved-from vector empty.
        m_listeners.clear();
        for (const auto& [id, listener] : listeners)
            listener();
        m_targets.clear();
        m_meshes.reset();
        m_pictureProgram.reset();
        m_textProgram.reset();
        if (m_context)
            m_context->doneCurrent();
    }
    // Cleared whatever happened above, so alive() turns false and makeCurrent() then throws.
    m_gl = nullptr;
    m_adopted = nullptr;
    m_context.reset();
    m_surface = nullptr;
    m_ownSurface.reset(); // a surface outlives its context
}

void RenderContext::makeCurrent()
{
    if (!alive())
        throw OpenGLUnavailableError("make OpenGL context current: it ended with the application");
    // For an adopted context this is the only way to succeed.
    if (isCurrent())
        return;
    if (m_adopted)
        throw OpenGLUnavailableError("make OpenGL context current: it is someone else's, and not current here");
    if (!m_context->makeCurrent(m_surface))
        throw OpenGLUnavailableError("make OpenGL context current: refused");
}

bool RenderContext::isCurrent() const noexcept
{
    const QOpenGLContext* current = QOpenGLContext::currentContext();
    return current && current == (m_adopted ? m_adopted : m_context.get());
}

std::shared_ptr<RenderTarget> RenderContext::target(QSize size, int wantedSamples)
{
    // Expired entries are pruned on each call, so the map holds only targets someone still uses.
    for (auto it = m_targets.begin(); it != m_targets.end();)
        it = it->second.expired() ? m_targets.erase(it) : std::next(it);
    // Two 800 x 600 views wanting 4 samples share one target; one wanting 2 samples gets another.
    const auto key = std::make_tuple(size.width(), size.height(), wantedSamples);
    if (std::shared_ptr<RenderTarget> shared = m_targets[key].lock())
        return shared;
    // Made with the current context's functions; this method does not make it current itself.
    auto made = std::make_shared<RenderTarget>(*m_gl, wantedSamples);
    m_targets[key] = made;
    return made;
}

int RenderContext::samplesFor(int wantedSamples)
{
    // Cached per wanted count, so the probe runs once for each value.
    if (const auto known = m_samples.find(wantedSamples); known != m_samples.end())
        return known->second;
    makeCurrent();
    // A small framebuffer made now fails here, not at a view's first frame, if none works.
    RenderTarget probe(*m_gl, wantedSamples);
    // bindForDrawing builds the framebuffer and falls back to fewer samples, throwing when none is
    // complete.
    probe.bindForDrawing(QSize(16, 16));
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The probe goes on return, freeing its GL objects; only the sample count it got is kept.
    return m_samples[wantedSamples] = probe.samples();
}

int RenderContext::addReleaseListener(std::function<void()> listener)
{
    // Ids start at 1 and only increase, so an id already removed matches nothing.
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void RenderContext::removeReleaseListener(int id) noexcept
{
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

} // namespace morvex::gl
