#version 330
// The colour of one pixel of a waveform column. Texel i of u_edges holds the
// clip y of column i's band edges: peak, +RMS, -RMS, trough. The bands are
// layered as the column quads were drawn: peak to +RMS, the RMS band over
// it, then -RMS to the trough on top; a pixel outside all three is left as
// it is. Columns from u_box.x up to u_box.y lie in the range box.
uniform sampler2D u_edges;
uniform vec2 u_textureSize;
uniform vec2 u_box;
uniform vec4 u_outer;
uniform vec4 u_inner;
uniform vec4 u_boxOuter;
uniform vec4 u_boxInner;
in float v_column;
in float v_y;
out vec4 fragment_color;

bool between(float y, float a, float b)
{
    return y > min(a, b) && y < max(a, b);
}

void main()
{
    float column = floor(v_column);
    float row = floor(column / u_textureSize.x);
    float x = column - row * u_textureSize.x;
    vec4 e = texture(u_edges, vec2((x + 0.5) / u_textureSize.x, (row + 0.5) / u_textureSize.y));
    bool inBox = column >= u_box.x && column < u_box.y;
    if (between(v_y, e.w, e.z))
        fragment_color = inBox ? u_boxOuter : u_outer;
    else if (between(v_y, e.y, e.z))
        fragment_color = inBox ? u_boxInner : u_inner;
    else if (between(v_y, e.x, e.y))
        fragment_color = inBox ? u_boxOuter : u_outer;
    else
        discard;
}
