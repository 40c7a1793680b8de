#version 330
// One strip a draw call (contexts without instancing): the vertex says which
// edge it lies on, u_instanceIndex (5 times the strip's number) where the
// strip's five values start.
uniform int u_instanceIndex;
uniform float u_yValues[20];
uniform mat4 mvp_matrix;
in vec3 a_vertexData;
out vec3 v_texcoord;

void main()
{
    int edge = int(a_vertexData.z);
    int i = u_instanceIndex;
    float srcY = u_yValues[i + edge];
    float dstY = u_yValues[i + 2 + edge];
    float colorRow = u_yValues[i + 4];
    v_texcoord = vec3(a_vertexData.x, srcY, colorRow);
    gl_Position = mvp_matrix * vec4(a_vertexData.y, dstY, 0.0, 1.0);
}
