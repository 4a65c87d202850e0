#version 330 core

// A view's frame, or a part of it, as a rectangle of the scene it is shown in, without vertex
// buffers: the four corners come from gl_VertexID (drawn as a triangle strip).

uniform mat4 uItemToClip; // the scene's projection times the item's placement in it
uniform vec4 uRect;       // the part drawn: x0, y0, x1, y1 in the item's units

out vec2 vItem; // where in the item, in the item's units

void main()
{
    vItem = mix(uRect.xy, uRect.zw, vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)));
    gl_Position = uItemToClip * vec4(vItem, 0.0, 1.0);
}
