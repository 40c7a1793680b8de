#version 330
// The one quad over a waveform's columns: a_column runs from 0 at its left
// edge to the column count at its right, v_y is the clip y the fragment
// lies at.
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
