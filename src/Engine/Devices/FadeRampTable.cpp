/*
 * Computes a gain curve that falls from 1 towards 0 and rises back to 1, and keeps it once per
 * point and once with each value doubled for interleaved stereo.
 */
#include "Devices/FadeRampTable.h"
#include <algorithm>
#include <cmath>

FadeRampTable::FadeRampTable(int32_t count, bool linear) : count(std::max<int32_t>(0, count))
{
    // The parameter hides the member: this->count is the clamped one, so a negative count gives
    // empty tables.
    ramp.resize(static_cast<size_t>(this->count) * 2);
    fillRamp(ramp.data(), 0, static_cast<int32_t>(ramp.size()), this->count, linear);
    stereo.resize(ramp.size() * 2);
    for (size_t i = 0; i < ramp.size(); ++i) {
        stereo[2 * i] = ramp[i];
        stereo[2 * i + 1] = ramp[i];
    }
}

float FadeRampTable::rampValue(int64_t i, int32_t count, bool linear)
{
    const int64_t points = 2 * static_cast<int64_t>(count);
    // A ramp of one point per half has nowhere to fall: it stays at 1.
    if (count <= 1 || i < 0 || i >= points)
        return 1.0f;
    if (!linear) {
        const double pi = 3.14159265358979323846;
        // Dividing by points - 1 brings the last point back to exactly 1; with count 3 the two
        // middle points stay near 0.095, not 0.
        return static_cast<float>(0.5 + 0.5 * std::cos(2.0 * pi * static_cast<double>(i) /
                                                       static_cast<double>(points - 1)));
    }
    const double step = 1.0 / static_cast<double>(count - 1);
    if (i < count)
        return static_cast<float>(1.0 - static_cast<double>(i) * step);
    // The low point occurs twice: count 3 gives 1, 0.5, 0, 0, 0.5, 1.
    return static_cast<float>(static_cast<double>(i - count) * step);
}

void FadeRampTable::fillRamp(float* out, int64_t first, int32_t n, int32_t count, bool linear)
{
    if (!out)
        return;
    // Positions outside the curve yield 1, so a range may start before it or run past its end.
    for (int32_t k = 0; k < n; ++k)
        out[k] = rampValue(first + k, count, linear);
}
