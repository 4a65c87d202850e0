#version 330 core

// Extruded text: a glyph mesh's em-unit positions, moved by the instance's place on the page,
// and its normals to view space.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aOffset; // per instance

uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;

out vec3 vViewPosition;
out vec3 vViewNormal;

void main()
{
    vec4 viewPosition = uModelView * vec4(aPosition + vec3(aOffset, 0.0), 1.0);
    vViewPosition = viewPosition.xyz;
    vViewNormal = uNormalMatrix * aNormal;
    gl_Position = uProjection * viewPosition;
}
