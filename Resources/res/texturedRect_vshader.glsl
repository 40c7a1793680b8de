#version 330
in vec4 a_position;
in vec2 a_texture;
out vec2 v_texcoord;

void main()
{
    gl_Position = a_position;
    v_texcoord = a_texture;
}
