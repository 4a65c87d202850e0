#pragma once

#include "gl/GlHandle.h"

#include <QByteArray>
#include <QString>

namespace morvex::gl {

// A linked program built from two GLSL sources in the Qt resources.
class ShaderProgram {
public:
    ShaderProgram() = default;
    // Throws ShaderError naming the file and the compiler's or linker's log.
    ShaderProgram(Functions& gl, const QString& vertexResource, const QString& fragmentResource);
    // The same with lines (#define ...) put in at the top of the fragment shader, after its
    // #version, and of the vertex shader.
    ShaderProgram(Functions& gl, const QString& vertexResource, const QString& fragmentResource,
                  const QByteArray& fragmentDefines, const QByteArray& vertexDefines = {});

    GLuint id() const noexcept { return m_program.id(); }
    // Location of a uniform the program uses; throws ShaderError when it has none of that name.
    GLint uniform(const char* name) const;
    void reset() noexcept { m_program.reset(); }

private:
    Functions* m_gl = nullptr;
    GlProgram m_program;
};

} // namespace morvex::gl
