#version 330 core

// A multisampled frame (premultiplied, top row first) shown one texel to a pixel: its samples
// averaged here, as a resolve would, so that the frame needs no resolved copy. The texel is the
// pixel's own, counted from where the frame's top-left corner lands (uOrigin, framebuffer pixels)
// in the direction of its rows (uStep: 1 or -1 each way). SAMPLES and
// SUM_OF_SAMPLES (texelFetch of each sample, added) are defined when the program is built:
// a software rasterizer runs a loop over the samples, even one of a constant bound, at about
// twice the cost of the fetches written out.

uniform sampler2DMS uFrame;
uniform vec2 uOrigin;
uniform vec2 uStep;
uniform float uOpacity;

out vec4 fragColor;

void main()
{
    ivec2 texel = ivec2(floor((gl_FragCoord.xy - uOrigin) * uStep));
    fragColor = SUM_OF_SAMPLES(uFrame, texel) * (uOpacity / float(SAMPLES));
}
