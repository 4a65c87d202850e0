/*
 * Builds a linked GLSL program from two Qt resource files: each source is read, optional define
 * lines are spliced in after its first line, and it is compiled. A failed compile or link throws
 * ShaderError carrying the driver's info log. Once the program links, both shaders are detached
 * from it. uniform looks names up through the stored Functions pointer, so a default-constructed
 * program reports every uniform as missing.
 */
#include "gl/ShaderProgram.h"

#include "gl/GlErrors.h"

#include <QFile>

#include <algorithm>
#include <string>

namespace morvex::gl {
namespace {

QByteArray readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ShaderError("load shader: cannot open resource " + path.toStdString());
    return file.readAll();
}

std::string shaderLog(Functions& gl, GLuint shader)
{
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so log.data() is writable even when the driver reports a length of 0;
    // returning c_str() cuts the string at the first NUL, dropping the terminator.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

std::string programLog(Functions& gl, GLuint program)
{
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // Same as shaderLog, for the program's link log.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

// defines go in after the first line, the #version that must open the source.
GlShader compile(Functions& gl, GLenum type, const QString& resource, const QByteArray& defines = {})
{
    QByteArray source = readResource(resource);
    if (!defines.isEmpty()) {
        // Example: in "#version 330\nvoid main()…" the newline is at index 12, so the defines go
        // in at 13; a source with no newline gets them at its end.
        const qsizetype endOfVersion = source.indexOf('\n');
        source.insert(endOfVersion < 0 ? source.size() : endOfVersion + 1, defines);
    }
    GlShader shader = GlShader::adopt(gl, gl.glCreateShader(type));
    const char* text = source.constData();
    const GLint length = static_cast<GLint>(source.size());
    // The length is passed explicitly, so the source need not end in a NUL.
    gl.glShaderSource(shader.id(), 1, &text, &length);
    gl.glCompileShader(shader.id());
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
        throw ShaderError("compile shader " + resource.toStdString() + ": " + shaderLog(gl, shader.id()));
    return shader;
}

} // namespace

ShaderProgram::ShaderProgram(Functions& gl, const QString& vertexResource, const QString& fragmentResource)
    : ShaderProgram(gl, vertexResource, fragmentResource, {})
{
}

ShaderProgram::ShaderProgram(Functions& gl, const QString& vertexResource, const QString& fragmentResource,
                             const QByteArray& fragmentDefines, const QByteArray& vertexDefines)
    : m_gl(&gl)
{
    // Vertex first; if either compile throws, no program object is created.
    const GlShader vertex = compile(gl, GL_VERTEX_SHADER, vertexResource, vertexDefines);
    const GlShader fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentResource, fragmentDefines);
    m_program = GlProgram::adopt(gl, gl.glCreateProgram());
    gl.glAttachShader(m_program.id(), vertex.id());
    gl.glAttachShader(m_program.id(), fragment.id());
    gl.glLinkProgram(m_program.id());
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(m_program.id(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
        throw ShaderError("link program " + vertexResource.toStdString() + " + " + fragmentResource.toStdString() +
                          ": " + programLog(gl, m_program.id()));
    gl.glDetachShader(m_program.id(), vertex.id());
    gl.glDetachShader(m_program.id(), fragment.id());
}

GLint ShaderProgram::uniform(const char* name) const
{
    // glGetUniformLocation gives -1 for a name that is not an active uniform, including one the
    // linker removed as unused.
    const GLint location = m_gl ? m_gl->glGetUniformLocation(m_program.id(), name) : -1;
    if (location < 0)
        throw ShaderError(std::string("find uniform: the program has no active uniform ") + name);
    return location;
}

} // namespace morvex::gl
