#version 330
uniform mat4 mvp_matrix;
in vec4 a_position;
in vec4 a_color;
out vec4 v_color;

void main()
{
    gl_Position = mvp_matrix * a_position;
    v_color = a_color;
}
