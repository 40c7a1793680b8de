#version 330
uniform sampler2D colorTexture;
in vec2 v_texcoord;
out vec4 fragment_color;

void main()
{
    fragment_color = texture(colorTexture, v_texcoord);
}
