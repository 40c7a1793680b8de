#version 330
// One pixel of a spectrum's filled area. Texel k of u_tops (u_textureSize.x
// texels a row) holds how many pixels across the intensity axis the area
// covers over pixel k of the frequency axis; the pixels past them are left
// as they are. The colour is u_color, or with
// u_gradient set the gradient's entry at the pixel's place across the
// intensity axis (window x when u_intensityAlongX, else window y).
uniform sampler2D u_tops;
uniform vec2 u_textureSize;
uniform vec4 u_color;
uniform bool u_gradient;
uniform bool u_intensityAlongX;
uniform sampler2D colorTexture;
uniform float windowOffset;
uniform float windowWidth;
in vec2 v_pixel;
out vec4 fragment_color;

void main()
{
    float k = floor(v_pixel.y);
    float row = floor(k / u_textureSize.x);
    float x = k - row * u_textureSize.x;
    float top = texture(u_tops, vec2((x + 0.5) / u_textureSize.x, (row + 0.5) / u_textureSize.y)).r;
    if (!(v_pixel.x < top))
        discard;
    if (u_gradient) {
        float across = u_intensityAlongX ? gl_FragCoord.x : gl_FragCoord.y;
        fragment_color = texture(colorTexture, vec2((across - windowOffset) / windowWidth, 0.0));
    } else {
        fragment_color = u_color;
    }
}
