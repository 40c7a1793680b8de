/*
 * Computes fade ramps that fall from 1 and rise back to it, as a cosine or as two straight lines.
 * rebuild sizes the table, fills it through fillRamp and rampValue, then derives the interleaved
 * stereo copy; the double-precision table evaluates the same cosine directly.
 */
#include "Analysis/FadeRampTable.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// Needs at least two points, since it divides by points - 1. With 8 points the two middle values,
// i = 3 and 4, are both about 0.05: the curve passes 0 between them.
double hannRampValue(int64_t i, int64_t points)
{
    return 0.5 + 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(points - 1));
}

}  // namespace

FadeRampTable::FadeRampTable(int32_t count, bool linear) : count(std::max<int32_t>(0, count)), linear(linear)
{
    rebuild();
}

void FadeRampTable::resize(int32_t newCount, bool newLinear)
{
    // Clamp before comparing, so a negative count matches an empty table.
    newCount = std::max<int32_t>(0, newCount);
    // The count alone does not say which curve the table holds: a change of
    // shape at the same length must rebuild it too.
    if (newCount == count && newLinear == linear && ramp.size() == static_cast<size_t>(count) * 2)
        return;
    count = newCount;
    linear = newLinear;
    rebuild();
}

void FadeRampTable::rebuild()
{
    ramp.resize(static_cast<size_t>(count) * 2);
    fillRamp(ramp.data(), 0, static_cast<int32_t>(ramp.size()), count, linear);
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
    if (!linear)
        return static_cast<float>(hannRampValue(i, points));
    // With count 5 the step is 0.25: i = 0 to 4 gives 1, 0.75, 0.5, 0.25, 0, and i = 5 to 9 climbs
    // from 0 back to 1.
    const double step = 1.0 / static_cast<double>(count - 1);
    if (i < count)
        return static_cast<float>(1.0 - static_cast<double>(i) * step);
    return static_cast<float>(static_cast<double>(i - count) * step);
}

void FadeRampTable::fillRamp(float* out, int64_t first, int32_t n, int32_t count, bool linear)
{
    if (!out)
        return;
    for (int32_t k = 0; k < n; ++k)
        out[k] = rampValue(first + k, count, linear);
}

FadeRampTableDouble::FadeRampTableDouble(int32_t count) : count(std::max<int32_t>(0, count))
{
    const int64_t points = 2 * static_cast<int64_t>(this->count);
    ramp.resize(static_cast<size_t>(points));
    for (int64_t i = 0; i < points; ++i)
        ramp[static_cast<size_t>(i)] = this->count <= 1 ? 1.0 : hannRampValue(i, points);
}
