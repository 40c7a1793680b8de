#version 330
uniform float u_minAmplitude;
uniform float u_minYValue;
uniform float u_scaleMultFactor;
uniform float u_scaleAddFactor;
in vec4 a_position;
in vec4 a_color;
out vec4 v_color;

void main()
{
    float a = a_position.y;
    // A negative floor keeps the sign: only values above it show, the rest
    // sit on the floor.
    float t = u_minYValue < 0.0 ? a : abs(a);
    float y = u_minYValue;
    if (t > u_minAmplitude)
        y = sign(a) * (log(abs(a)) * u_scaleMultFactor + u_scaleAddFactor);
    gl_Position = vec4(a_position.x, y, a_position.z, a_position.w);
    v_color = a_color;
}
