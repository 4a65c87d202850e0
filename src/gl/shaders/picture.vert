#version 330 core

// A textured rectangle without vertex buffers: the four corners come from gl_VertexID
// (drawn as a triangle strip).

uniform vec4 uRect; // x0, y0, x1, y1 in clip space; (x0, y0) shows the picture's top-left

out vec2 vTexCoord;

void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vTexCoord = corner;
    gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
