#pragma once
#include <cmath>
#include <cstdint>

// Rounds to the nearest integer the way the whole program does: lrint rounds
// exact halves to even, so a tiny nudge first turns exact halves upward
// (2.5 -> 3, 7.5 -> 8) while leaving everything else as lrint has it.
inline long roundHalfUp(double x)
{
    return std::lrint(x + 1e-11);
}

// Frame and column numbers are 32-bit. Values worked out in 64 bits or in
// doubles come back to that axis through these: beyond it they stop at its
// limits instead of wrapping or reaching an undefined conversion, and an
// undefined double (NaN) gives 0.
inline int32_t clampInt64ToInt32(int64_t value)
{
    return value >= INT32_MAX ? INT32_MAX : value <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

inline int32_t truncToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// To the nearest integer, halves up, on the same terms.
inline int32_t roundToInt32(double value)
{
    // Strictly inside the axis the rounded value stays on it.
    const bool inside = value > static_cast<double>(INT32_MIN) && value < static_cast<double>(INT32_MAX);
    return inside ? static_cast<int32_t>(roundHalfUp(value)) : truncToInt32(value);
}

// Seconds to the nearest frame, halves up. A rate that is not known yet
// (seconds per frame 0) or a time beyond the 32-bit frame axis must not
// reach the integer conversion, whose result would be undefined: the first
// gives frame 0, the second the end of the axis it lies beyond.
inline int32_t secondsToFrame(double seconds, double secondsPerFrame)
{
    if (!(secondsPerFrame > 0.0) || !std::isfinite(secondsPerFrame))
        return 0;
    return roundToInt32(seconds / secondsPerFrame);
}
