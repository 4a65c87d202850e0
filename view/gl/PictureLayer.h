#pragma once

#include "GlHandle.h"
#include "ShaderProgram.h"

#include <QSize>

namespace morvex {
class PictureObject;
}

namespace morvex::gl {

// The background picture: a texture drawn unscaled at the frame's top-left corner.
class PictureLayer {
public:
    PictureLayer() = default;
    explicit PictureLayer(Functions& gl);

    // Uploads the picture's pixels, or forgets them when picture is null.
    void setPicture(const PictureObject* picture);
    bool hasPicture() const noexcept { return !m_pictureSize.isEmpty(); }
    // Draws into the bound framebuffer of frameSize device pixels, which is drawn upside down
    // (its first row is the top of the view).
    void draw(QSize frameSize, double devicePixelRatio);
    void reset() noexcept;

private:
    Functions* m_gl = nullptr;
    ShaderProgram m_program;
    GLint m_rectLocation = -1;
    GlVertexArray m_emptyArray; // core profile draws need a bound vertex array
    GlTexture m_texture;
    QSize m_pictureSize;
};

} // namespace morvex::gl
