#version 330
uniform sampler2D colorTexture;
uniform float transparency;
in vec2 v_texcoord;
out vec4 fragment_color;

void main()
{
    vec4 texel = texture(colorTexture, v_texcoord);
    fragment_color = vec4(texel.rgb, texel.a * transparency);
}
