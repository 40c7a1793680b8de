#pragma once
// Pieces shared by the sound generator tests: the options type and the plain
// harmonic sound most cases start from.
#include "Tones/ToneGeneratorOptions.h"
#include <cstdint>

namespace SoundGeneratorTestSupport
{
constexpr double twoPi = 6.283185307179586476925286766559;

using ToneOptions = Options::ToneGeneratorOptions;

// The default sound's options with partials harmonics over a fundamental of
// hz, seconds long.
inline ToneOptions sineTone(double hz, int32_t partials, double seconds = 3.0)
{
    ToneOptions p;
    p.fundamentalFrom = hz;
    p.numHarmonics = partials;
    p.duration = seconds;
    return p;
}
}  // namespace SoundGeneratorTestSupport
