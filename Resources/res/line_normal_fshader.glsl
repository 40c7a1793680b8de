#version 330
in vec4 v_color;
out vec4 fragment_color;

void main()
{
    fragment_color = v_color;
}
