#version 330
// Each group of five values is one strip: source y of its bottom and top
// edge in the intensity texture, destination y of its bottom and top edge,
// and the row of the colour texture; one instance draws one strip.
uniform float u_yValues[20];
uniform mat4 mvp_matrix;
in vec2 a_vertexData;
out vec3 v_texcoord;

void main()
{
    int edge = gl_VertexID % 2;
    int i = 5 * gl_InstanceID;
    float srcY = u_yValues[i + edge];
    float dstY = u_yValues[i + 2 + edge];
    float colorRow = u_yValues[i + 4];
    v_texcoord = vec3(a_vertexData.x, srcY, colorRow);
    gl_Position = mvp_matrix * vec4(a_vertexData.y, dstY, 0.0, 1.0);
}
