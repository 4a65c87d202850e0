#pragma once

#include "gl/GlHandle.h"
#include "scene/PicturePixels.h"

#include <QPoint>
#include <QSize>


namespace morvex::gl {

// The background picture: a texture drawn unscaled at the widget's top-left corner, with the
// program every view shares.
class PictureLayer {
public:
    PictureLayer() = default;
    // program draws a texture into the rectangle of its uniform rectUniform.
    PictureLayer(Functions& gl, GLuint program, GLint rectUniform);

    // Uploads the picture's pixels, or forgets them when picture is empty.
    void setPicture(const PicturePixels& picture);
    bool hasPicture() const noexcept { return !m_pictureSize.isEmpty(); }
    // Draws into the bound framebuffer of frameSize device pixels, which is drawn upside down
    // (its first row is the top of the view). frameOrigin is where the framebuffer's first pixel
    // lies in the widget's whole frame (not (0, 0) when only a visible part is drawn).
    void draw(QSize frameSize, double devicePixelRatio, QPoint frameOrigin = {});
    void reset() noexcept;

private:
    Functions* m_gl = nullptr;
    GLuint m_program = 0;
    GLint m_rectLocation = -1;
    GlVertexArray m_emptyArray; // core profile draws need a bound vertex array
    GlTexture m_texture;
    QSize m_pictureSize;
};

} // namespace morvex::gl
