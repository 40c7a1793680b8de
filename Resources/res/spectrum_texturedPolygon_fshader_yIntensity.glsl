#version 330
uniform sampler2D colorTexture;
uniform float windowOffset;
uniform float windowWidth;
out vec4 fragment_color;

void main()
{
    fragment_color = texture(colorTexture, vec2((gl_FragCoord.y - windowOffset) / windowWidth, 0.0));
}
