/*
 * Draws a background picture as one textured quad. setPicture uploads the pixels into a texture
 * that is kept between calls. draw places the quad in clip space from the frame's size, the device
 * pixel ratio and where the frame sits in the widget. The program and its rectangle uniform come
 * from the caller and are only used, never deleted.
 */
#include "gl/PictureLayer.h"

#include <cmath>

namespace morvex::gl {

PictureLayer::PictureLayer(Functions& gl, GLuint program, GLint rectUniform)
    : m_gl(&gl), m_program(program), m_rectLocation(rectUniform), m_emptyArray(GlVertexArray::create(gl))
{
}

void PictureLayer::setPicture(const PicturePixels& picture)
{
    // An empty picture drops the texture and the size, so draw then has nothing to show.
    if (picture.empty()) {
        m_texture.reset();
        m_pictureSize = QSize();
        return;
    }
    Functions& gl = *m_gl;
    // One texture object is reused across pictures, and glTexImage2D reallocates its storage to
    // each new size.
    if (!m_texture)
        m_texture = GlTexture::create(gl);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_texture.id());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of 32-bit pixels are always 4-byte aligned, so no row needs padding.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // 0xAARRGGBB words read as BGRA 8_8_8_8_REV; the first row becomes texture row 0.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, picture.pixels);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    m_pictureSize = QSize(picture.width, picture.height);
}

void PictureLayer::draw(QSize frameSize, double devicePixelRatio, QPoint frameOrigin)
{
    if (!hasPicture() || frameSize.isEmpty())
        return;
    Functions& gl = *m_gl;
    // Frame row 0 is the top of the drawn part, at clip y = -1; the picture's row 0 is texture
    // row 0 and sits at the widget's top, frameOrigin above and left of the drawn part.
    const auto toClip = [](double pixels, int size) { return static_cast<float>(-1.0 + 2.0 * pixels / size); };
    const float x0 = toClip(-frameOrigin.x(), frameSize.width());
    const float y0 = toClip(-frameOrigin.y(), frameSize.height());
    // Example: an 800-pixel-wide frame at origin x 100, and a picture 300 wide at ratio 2. Then x0
    // = -1 + 2*(-100)/800 = -1.25 and x1 = -1 + 2*500/800 = 0.25, so the picture's left edge lies
    // off the frame.
    const float x1 = toClip(m_pictureSize.width() * devicePixelRatio - frameOrigin.x(), frameSize.width());
    const float y1 = toClip(m_pictureSize.height() * devicePixelRatio - frameOrigin.y(), frameSize.height());
    gl.glUseProgram(m_program);
    gl.glUniform4f(m_rectLocation, x0, y0, x1, y1);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_texture.id());
    gl.glBindVertexArray(m_emptyArray.id());
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glBindVertexArray(0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
}

void PictureLayer::reset() noexcept
{
    m_texture.reset();
    m_emptyArray.reset();
    // The program is forgotten here, not deleted, because this class never owned it.
    m_program = 0;
    m_pictureSize = QSize();
}

} // namespace morvex::gl
