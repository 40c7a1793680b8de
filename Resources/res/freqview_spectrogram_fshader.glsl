#version 330
uniform sampler2D intensityTexture;
uniform sampler2D colorTexture;
in vec3 v_texcoord;
out vec4 fragment_color;

void main()
{
    float intensity = texture(intensityTexture, v_texcoord.xy).r;
    fragment_color = texture(colorTexture, vec2(intensity, v_texcoord.z));
}
