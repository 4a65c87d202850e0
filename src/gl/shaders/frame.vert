#version 330 core

// Parts of a view's frame as rectangles of the scene it is shown in, all in one draw and without
// vertex buffers: vertex gl_VertexID is a corner of rectangle gl_VertexID / 6, drawn as two
// triangles. MOST_RECTS is defined when the program is built.

uniform mat4 uItemToClip;        // the scene's projection times the item's placement in it
uniform vec4 uRects[MOST_RECTS]; // the parts drawn: x0, y0, x1, y1 in the item's units

out vec2 vItem; // where in the item, in the item's units

void main()
{
    vec4 rect = uRects[gl_VertexID / 6];
    int corner = gl_VertexID % 6;    // triangles 0 1 2 and 3 4 5 ...
    corner = corner < 3 ? corner : corner - 2; // ... are corners 0 1 2 and 1 2 3
    vItem = mix(rect.xy, rect.zw, vec2(float(corner & 1), float((corner >> 1) & 1)));
    gl_Position = uItemToClip * vec4(vItem, 0.0, 1.0);
}
