#version 330
// The one quad over a spectrum's filled area: a_pixel is the corner's place
// in device pixels from the viewport's low corner, x across the intensity
// axis and y along the frequency axis; v_pixel is the fragment's.
in vec4 a_position;
in vec2 a_pixel;
out vec2 v_pixel;

void main()
{
    gl_Position = a_position;
    v_pixel = a_pixel;
}
