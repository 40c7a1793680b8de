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

// Seconds to the nearest frame, halves up. A rate that is not known yet
// (seconds per frame 0) or a time beyond the 32-bit frame axis must not
// reach the integer conversion, whose result would be undefined: the first
// gives frame 0, the second the end of the axis it lies beyond.
inline int32_t secondsToFrame(double seconds, double secondsPerFrame)
{
    if (!(secondsPerFrame > 0.0) || !std::isfinite(secondsPerFrame))
        return 0;
    const double frames = seconds / secondsPerFrame;
    if (std::isnan(frames))
        return 0;
    if (frames >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (frames <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(roundHalfUp(frames));
}
