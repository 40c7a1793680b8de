#pragma once
#include <cstdint>
#include <vector>

// A fade ramp of 2 x count values: it falls from 1 to 0 over its first half
// and rises from 0 to 1 over its second. The default shape is 1 minus the
// Hann window of 2 x count points, 0.5 + 0.5 cos(2 pi i / (2 count - 1));
// the linear shape uses straight lines with step 1 / (count - 1).
//
// The playback fades keep the whole table (a short count); callers that fade
// long ranges take the values block by block through fillRamp, so that no
// memory grows with the length of the fade.
class FadeRampTable
{
public:
    explicit FadeRampTable(int32_t count = 0, bool linear = false);

    // Makes the table count values per half in the given shape. A table that
    // already has that count and shape is left as it is (no allocation).
    void resize(int32_t count, bool linear);
    bool isLinear() const { return linear; }

    // Value i (0 <= i < 2 x count) of the ramp of a given count, computed in
    // double precision; indexes outside the ramp give its end values (1).
    static float rampValue(int64_t i, int32_t count, bool linear = false);
    // Values first .. first + n - 1 of that ramp into out.
    static void fillRamp(float* out, int64_t first, int32_t n, int32_t count, bool linear = false);

    int32_t count = 0;
    std::vector<float> ramp;    // 2 x count values
    std::vector<float> stereo;  // 4 x count values: each ramp value twice, one per channel

private:
    void rebuild();

    bool linear = false;
};

// The same Hann ramp in double precision, 2 x count values, for the tone
// generator's fades (no interleaved copy).
class FadeRampTableDouble
{
public:
    explicit FadeRampTableDouble(int32_t count);

    int32_t count = 0;
    std::vector<double> ramp;
};
