#version 330 core

// The part of a frame that is its flat background (premultiplied), filled without reading it.

uniform vec4 uColour;
uniform float uOpacity;

out vec4 fragColor;

void main()
{
    fragColor = uColour * uOpacity;
}
