#version 330
// The one quad over a whole waveform view: a_column is the column number
// (the pixel counted from the first column, negative over the inset) at
// each edge, v_y the clip y the fragment lies at.
in vec4 a_position;
in float a_column;
out float v_column;
out float v_y;

void main()
{
    gl_Position = a_position;
    v_column = a_column;
    v_y = a_position.y;
}
