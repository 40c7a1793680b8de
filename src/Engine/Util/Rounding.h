#pragma once
#include <cmath>

// Rounds to the nearest integer the way the whole program does: lrint rounds
// exact halves to even, so a tiny nudge first turns exact halves upward
// (2.5 -> 3, 7.5 -> 8) while leaving everything else as lrint has it.
inline long roundHalfUp(double x)
{
    return std::lrint(x + 1e-11);
}
