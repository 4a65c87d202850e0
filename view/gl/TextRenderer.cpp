/*
 * Renders extruded text offscreen into a QImage, with its own OpenGL 3.3 core context. The
 * constructor makes the context and an offscreen surface and checks the version and profile it
 * actually got. It then resolves the functions, creates the shader program, mesh buffers, picture
 * layer and render target, and binds a small framebuffer at once. setMesh and setPicture upload
 * data. render clears and draws the picture and mesh inside a scissor limited to the region that
 * changed, then reads that region back. GPU objects are released when the renderer or its context
 * goes, whichever is first.
 */
#include "TextRenderer.h"

#include "MeshBuffers.h"
#include "GlErrors.h"
#include "PictureLayer.h"
#include "RenderTarget.h"
#include "ShaderProgram.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>

#include <algorithm>
#include <string>

namespace morvex::gl {
namespace {

std::string versionText(const QSurfaceFormat& format)
{
    // Names the profile for error messages, as in "3.2 compatibility"; no profile adds nothing.
    const char* profile = format.profile() == QSurfaceFormat::CoreProfile            ? " core"
                          : format.profile() == QSurfaceFormat::CompatibilityProfile ? " compatibility"
                                                                                     : "";
    return std::to_string(format.majorVersion()) + "." + std::to_string(format.minorVersion()) + profile;
}

} // namespace

TextRenderer::TextRenderer(int wantedSamples)
{
    // When kDisableVariable is present in the environment, construction stops before any context
    // is made.
    if (qEnvironmentVariableIsSet(kDisableVariable))
        throw OpenGLUnavailableError(std::string("create OpenGL context: turned off by ") + kDisableVariable);

    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0); // frames go to our own framebuffers
    // Multisampling is done by RenderTarget's framebuffers, not by the surface.
    format.setSamples(0);

    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create())
        throw OpenGLUnavailableError("create OpenGL context: the platform made none");
    const QSurfaceFormat actual = m_context->format();
    // The platform may return another kind of context than asked for. ES, a non-core profile or
    // anything below 3.3 is refused: 4.6 core passes, 3.2 core does not.
    if (m_context->isOpenGLES() || actual.profile() != QSurfaceFormat::CoreProfile ||
        qMakePair(actual.majorVersion(), actual.minorVersion()) < qMakePair(3, 3))
        throw OpenGLUnavailableError("create OpenGL context: asked for 3.3 core, got " + versionText(actual) +
                                     (m_context->isOpenGLES() ? " ES" : ""));

    m_surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the context's actual format so that the two can be made current together.
    m_surface->setFormat(actual);
    m_surface->create();
    if (!m_surface->isValid())
        throw OpenGLUnavailableError("create offscreen surface: the platform made none");
    makeCurrent();

    m_gl = QOpenGLVersionFunctionsFactory::get<Functions>(m_context.get());
    // A null result or a failed initialisation both mean that the 3.3 core entry points cannot be
    // used.
    if (!m_gl || !m_gl->initializeOpenGLFunctions())
        throw OpenGLUnavailableError("resolve OpenGL 3.3 core functions: some are missing");

    m_textProgram = std::make_unique<ShaderProgram>(*m_gl, QStringLiteral(":/morvex/shaders/text.vert"),
                                                    QStringLiteral(":/morvex/shaders/text.frag"));
    const ShaderProgram& p = *m_textProgram;
    // Each location is looked up once by name, and the fields are filled in declaration order.
    m_uniforms = {p.uniform("uModelView"), p.uniform("uProjection"), p.uniform("uNormalMatrix"),
                  p.uniform("uColor"),     p.uniform("uLightPosition"), p.uniform("uLighting"),
                  p.uniform("uAmbient"),   p.uniform("uSpecular"),   p.uniform("uShininess")};
    m_mesh = std::make_unique<MeshBuffers>(*m_gl);
    m_picture = std::make_unique<PictureLayer>(*m_gl);
    m_target = std::make_unique<RenderTarget>(*m_gl, wantedSamples);
    m_target->bindForDrawing(QSize(16, 16)); // fails here, not at the first frame, if no framebuffer works

    // Our objects die with the context at the latest, whoever ends it.
    m_contextGoing = QObject::connect(m_context.get(), &QOpenGLContext::aboutToBeDestroyed,
                                      [this] { releaseResources(); });
}

TextRenderer::~TextRenderer()
{
    releaseResources();
    QObject::disconnect(m_contextGoing);
}

void TextRenderer::makeCurrent()
{
    if (!m_context->makeCurrent(m_surface.get()))
        throw OpenGLUnavailableError("make OpenGL context current: refused");
}

void TextRenderer::releaseResources() noexcept
{
    // After the first call m_gl is null, so whichever of the signal and the destructor comes
    // second returns at once.
    if (!m_context || !m_gl)
        return;
    // GL objects are deleted only with their context current, in reverse order of creation; m_gl
    // is cleared either way.
    if (m_context->makeCurrent(m_surface.get())) {
        m_target.reset();
        m_picture.reset();
        m_mesh.reset();
        m_textProgram.reset();
        m_context->doneCurrent();
    }
    m_gl = nullptr;
}

void TextRenderer::setMesh(const TextMesh& mesh)
{
    makeCurrent();
    m_mesh->upload(mesh);
    // An empty mesh stores min (1,1,1) above max (0,0,0), the same marker for no bounds that
    // InstanceBatches uses.
    m_meshMin = mesh.empty() ? QVector3D(1, 1, 1) : mesh.boundsMin;
    m_meshMax = mesh.empty() ? QVector3D(0, 0, 0) : mesh.boundsMax;
}

void TextRenderer::setPicture(const PictureObject* picture)
{
    makeCurrent();
    m_picture->setPicture(picture);
    // Forgetting the last background makes the next frame redraw the whole image, since the
    // picture may change while the settings stay the same.
    m_lastBackground.reset();
}

QRect TextRenderer::damagedRegion(const FrameSettings& s, const QImage& image)
{
    const QRect whole(QPoint(0, 0), s.pixelSize);
    const QRect text = projectedBounds(s, m_meshMin, m_meshMax);
    const Background background{s.pixelSize, s.transparent, s.backColor, s.drawPicture};
    // The old text's pixels are only known to be in image when image is the one we drew
    // into last (a detached copy holds the same pixels at another address).
    const bool sameImage = image.size() == s.pixelSize && image.format() == QImage::Format_ARGB32_Premultiplied &&
                           image.constBits() == m_lastImageBits;
    // Only the text's old and new rectangles are redrawn, and only when the background is
    // unchanged and image is the very buffer drawn last; otherwise the whole frame is redrawn.
    // Text moving from (10,10 50x20) to (30,10 50x20) redraws (10,10 70x20).
    const QRect region = m_lastBackground == background && sameImage ? text.united(m_lastTextRegion) : whole;
    m_lastBackground = background;
    m_lastTextRegion = text;
    return region;
}

void TextRenderer::render(const FrameSettings& s, QImage& image)
{
    // An empty size draws and reads nothing, and leaves both image and the damage state as they
    // were.
    if (s.pixelSize.isEmpty())
        return;
    makeCurrent();
    Functions& gl = *m_gl;
    // Bound before damagedRegion so that a resized target exists. After a resize, the size differs
    // from the last background and from the image, so the whole frame is redrawn.
    m_target->bindForDrawing(s.pixelSize);
    const QRect region = damagedRegion(s, image);

    // Every piece of state a frame depends on is set here, each frame. Only the region the
    // text covered or covers now is cleared, drawn and read back; the rest of the frame
    // stays as the last one left it.
    gl.glEnable(GL_SCISSOR_TEST);
    // Scissor rows match image rows, since the frame is drawn upside down; the sizes are kept
    // non-negative for glScissor.
    gl.glScissor(region.x(), region.y(), std::max(region.width(), 0), std::max(region.height(), 0));
    gl.glDisable(GL_STENCIL_TEST);
    gl.glDisable(GL_BLEND);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    if (m_target->samples() > 1)
        gl.glEnable(GL_MULTISAMPLE);
    if (s.transparent)
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        gl.glClearColor(s.backColor.x(), s.backColor.y(), s.backColor.z(), 1.0f);
    gl.glClearDepth(1.0);
    // Clears only inside the scissor; a depth of 1.0 with GL_LESS lets the first mesh fragment at
    // each pixel pass.
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (s.drawPicture) {
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied over the back colour
        m_picture->draw(s.pixelSize, s.devicePixelRatio);
        gl.glDisable(GL_BLEND);
    }

    // Drawn upside down so that glReadPixels, which starts at the bottom row, delivers the
    // top row first. The flip turns the winding over: front faces are clockwise on screen
    // (counter-clockwise again when the model itself mirrors the letters).
    QMatrix4x4 projection;
    // The flip stands left of s.projection, so it turns clip-space y over after the projection.
    projection.scale(1.0f, -1.0f, 1.0f);
    projection *= s.projection;
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    gl.glFrontFace(s.mirrored ? GL_CCW : GL_CW);

    gl.glUseProgram(m_textProgram->id());
    // Matrices go in without transposing, as QMatrix4x4 keeps its data column-major.
    gl.glUniformMatrix4fv(m_uniforms.modelView, 1, GL_FALSE, s.modelView.constData());
    gl.glUniformMatrix4fv(m_uniforms.projection, 1, GL_FALSE, projection.constData());
    gl.glUniformMatrix3fv(m_uniforms.normalMatrix, 1, GL_FALSE, s.normalMatrix.constData());
    gl.glUniform3f(m_uniforms.color, s.foreColor.x(), s.foreColor.y(), s.foreColor.z());
    gl.glUniform3f(m_uniforms.lightPosition, s.lightPosition.x(), s.lightPosition.y(), s.lightPosition.z());
    gl.glUniform1i(m_uniforms.lighting, s.lighting ? 1 : 0);
    // Ambient and shininess are fixed ViewLook constants; only specular comes from the settings.
    gl.glUniform1f(m_uniforms.ambient, ViewLook::kAmbient);
    gl.glUniform1f(m_uniforms.specular, s.specular);
    gl.glUniform1f(m_uniforms.shininess, ViewLook::kShininess);
    m_mesh->draw();
    gl.glUseProgram(0);

    // Reads only the damaged region; the rest of image must still hold the last frame, which
    // damagedRegion checked through the buffer address.
    m_target->readInto(image, region);
    // The scissor stays on through readInto, so the resolve blit is clipped to the same region.
    gl.glDisable(GL_SCISSOR_TEST);
    image.setDevicePixelRatio(s.devicePixelRatio);
    // Taken after the read, since readInto may have reallocated image; the next damagedRegion
    // compares against it.
    m_lastImageBits = image.constBits();
}

int TextRenderer::samples() const noexcept
{
    // 0 once the resources have been released.
    return m_target ? m_target->samples() : 0;
}

std::size_t TextRenderer::triangleCount() const noexcept
{
    return m_mesh ? m_mesh->triangleCount() : 0;
}

std::size_t TextRenderer::vertexCount() const noexcept
{
    return m_mesh ? m_mesh->vertexCount() : 0;
}

} // namespace morvex::gl
