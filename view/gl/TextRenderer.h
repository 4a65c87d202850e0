#pragma once

// The OpenGL 3.3 core renderer of the 3D text view. It owns its own context and draws into
// an offscreen framebuffer (4x multisampled when available) whose pixels it reads back
// into a premultiplied image for the widget to paint. This is the only place that calls gl*.

#include "FrameSettings.h"
#include "GlHandle.h"
#include "TextMesh.h"

#include <QImage>
#include <QMetaObject>
#include <QRect>
#include <QVector3D>

#include <cstddef>
#include <memory>
#include <optional>

class QOffscreenSurface;
class QOpenGLContext;

namespace morvex {
class PictureObject;
}

namespace morvex::gl {

class RenderTarget;
class MeshBuffers;
class PictureLayer;
class ShaderProgram;

class TextRenderer {
public:
    // Set (to anything) in the environment, it makes every renderer fail as if the machine
    // had no OpenGL: for checking the view's fallback.
    static constexpr const char* kDisableVariable = "MORVEX_NO_OPENGL";

    // Makes the context, the shaders and the framebuffer. Throws OpenGLUnavailableError when
    // OpenGL 3.3 core is not available, ShaderError when a shader does not build.
    explicit TextRenderer(int wantedSamples = ViewLook::kSamples);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Uploads the mesh, replacing the previous one.
    void setMesh(const TextMesh& mesh);
    void setPicture(const PictureObject* picture);

    // Draws one frame and reads it into image (resized to settings.pixelSize when needed),
    // as ARGB32_Premultiplied with the image's device pixel ratio set. image must hold the
    // frame this renderer drew last (or anything else of another size): when only the text
    // moved, only the pixels its old and new bounds cover are drawn and read again.
    void render(const FrameSettings& settings, QImage& image);

    int samples() const noexcept;
    std::size_t triangleCount() const noexcept;
    std::size_t vertexCount() const noexcept;

private:
    struct TextUniforms {
        GLint modelView = -1, projection = -1, normalMatrix = -1;
        GLint color = -1, lightPosition = -1, lighting = -1, ambient = -1, specular = -1, shininess = -1;
    };

    // What the whole frame's background depends on; when it changes, the frame is redrawn whole.
    struct Background {
        QSize pixelSize;
        bool transparent = false;
        QVector3D backColor;
        bool drawPicture = false;
        bool operator==(const Background&) const = default;
    };

    QRect damagedRegion(const FrameSettings& settings, const QImage& image);
    void makeCurrent();
    void releaseResources() noexcept;

    std::unique_ptr<QOffscreenSurface> m_surface; // outlives the context
    std::unique_ptr<QOpenGLContext> m_context;
    QMetaObject::Connection m_contextGoing;
    Functions* m_gl = nullptr;
    std::unique_ptr<ShaderProgram> m_textProgram;
    TextUniforms m_uniforms;
    std::unique_ptr<MeshBuffers> m_mesh;
    std::unique_ptr<PictureLayer> m_picture;
    std::unique_ptr<RenderTarget> m_target;

    QVector3D m_meshMin{1, 1, 1}; // bounds of the uploaded mesh; empty until one is set
    QVector3D m_meshMax{0, 0, 0};
    std::optional<Background> m_lastBackground; // unset: the next frame is drawn whole
    QRect m_lastTextRegion;
    const uchar* m_lastImageBits = nullptr; // the image the last frame went into
};

} // namespace morvex::gl
