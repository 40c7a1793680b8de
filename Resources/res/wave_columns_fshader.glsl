#version 330
// The colour of one pixel of a waveform view: the columns over the
// background, the selection band under them. Texel i of u_edges holds the
// clip y of column i's band edges: peak, +RMS, -RMS, trough. The bands are
// layered as the column quads were drawn: peak to +RMS, the RMS band over
// it, then -RMS to the trough on top. A pixel outside them (or outside the
// u_columnCount columns) takes the selection colour between u_band.x and
// u_band.y, the background colour elsewhere, so that the view's pixels are
// filled in this one pass. Columns from u_box.x up to u_box.y lie in the
// range box. All ranges are in column numbers (pixels from the inset).
uniform sampler2D u_edges;
uniform vec2 u_textureSize;
uniform float u_columnCount;
uniform vec2 u_box;
uniform vec2 u_band;
uniform vec4 u_outer;
uniform vec4 u_inner;
uniform vec4 u_boxOuter;
uniform vec4 u_boxInner;
uniform vec4 u_selection;
uniform vec4 u_background;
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
    bool inColumns = column >= 0.0 && column < u_columnCount;
    // Sampled for every pixel (clamped into the texture) rather than only
    // inside the columns, so no texture read sits in a branch.
    float texel = clamp(column, 0.0, max(u_columnCount - 1.0, 0.0));
    float row = floor(texel / u_textureSize.x);
    float x = texel - row * u_textureSize.x;
    vec4 e = texture(u_edges, vec2((x + 0.5) / u_textureSize.x, (row + 0.5) / u_textureSize.y));
    bool inBox = column >= u_box.x && column < u_box.y;
    if (inColumns && between(v_y, e.w, e.z))
        fragment_color = inBox ? u_boxOuter : u_outer;
    else if (inColumns && between(v_y, e.y, e.z))
        fragment_color = inBox ? u_boxInner : u_inner;
    else if (inColumns && between(v_y, e.x, e.y))
        fragment_color = inBox ? u_boxOuter : u_outer;
    else if (column >= u_band.x && column < u_band.y)
        fragment_color = u_selection;
    else
        fragment_color = u_background;
}
