#version 330 core

// The picture is stored straight (not premultiplied); the frame is premultiplied.

in vec2 vTexCoord;

uniform sampler2D uPicture;

out vec4 fragColor;

void main()
{
    vec4 c = texture(uPicture, vTexCoord);
    fragColor = vec4(c.rgb * c.a, c.a);
}
