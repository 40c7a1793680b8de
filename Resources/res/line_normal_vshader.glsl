#version 330
uniform float thickness;
uniform float screen_ratio;
uniform mat4 mvp_matrix;
in vec4 a_position;
in vec4 a_color;
in vec2 a_normal;
in float a_miter;
out vec4 v_color;

void main()
{
    float dx = a_normal.x * thickness * a_miter;
    float dy = a_normal.y * thickness * a_miter;
    gl_Position = mvp_matrix * vec4(a_position.x + dx, a_position.y + dy * screen_ratio, a_position.z, 1.0);
    v_color = a_color;
}
