#include "Tones/FractalNoise.h"
#include <algorithm>
#include <utility>

namespace {

RandomSeedSource& seedSource()
{
    static RandomSeedSource source;
    return source;
}

// How many octaves of frequency, frequency x lacunarity, ... stay below
// half the sample rate, counted no further than the limit. A lacunarity
// that is not above 1 would never climb past the limit of the rate: such a
// source, like one with no octave at all, is made silent (0).
int32_t countOctaves(const FractalNoise::Parameters& parameters, int32_t sampleRate)
{
    if (parameters.frequency <= 0.0)
        return 1;
    if (!(parameters.lacunarity > 1.0) || !std::isfinite(parameters.lacunarity))
        return 0;
    const double half = sampleRate / 2.0;
    int32_t count = 0;
    for (double f = parameters.frequency; f < half && count < parameters.octaveLimit; f *= parameters.lacunarity)
        ++count;
    return count;
}

}  // namespace

unsigned getRandomSeed()
{
    if (seedSource())
        return seedSource()();
    std::random_device device;
    return device();
}

RandomSeedSource setRandomSeedSource(RandomSeedSource source)
{
    std::swap(seedSource(), source);
    return source;
}

FractalNoise::FractalNoise(const Parameters& parameters, int32_t sampleRate, unsigned seed)
    // A frequency of 0 or below reads the lattice at 0 only: silent.
    : frequency(parameters.frequency > 0.0 ? parameters.frequency : 0.0),
      step(2.0 / sampleRate),
      amplitude(parameters.amplitude),
      lacunarity(parameters.lacunarity),
      gain(std::pow(10.0, parameters.dbDelta * 0.05)),
      octaves(countOctaves(parameters, sampleRate))
{
    reseed(seed != 0 ? seed : getRandomSeed());
}

FractalNoise FractalNoise::waveformSource(unsigned seed)
{
    FractalNoise source;
    source.frequency = 1.0;
    source.step = 1.0;
    source.amplitude = 1.0;
    source.lacunarity = 2.0;
    source.gain = 0.5;
    source.octaves = 1;
    source.reseed(seed != 0 ? seed : getRandomSeed());
    return source;
}

void FractalNoise::reseed(unsigned seed)
{
    permutation.resize(permutationSize);
    for (int32_t i = 0; i < permutationSize; ++i)
        permutation[static_cast<size_t>(i)] = static_cast<uint8_t>(i & 0xFF);
    std::mt19937 engine(seed);
    std::shuffle(permutation.begin(), permutation.end(), engine);
}

void GaussianNoise::ensureEngine()
{
    if (!engine)
        engine = std::make_unique<std::mt19937>(getRandomSeed());
}

void GaussianNoise::fill(double* out, int32_t count, double mean, double deviation)
{
    ensureEngine();
    std::normal_distribution<double> distribution(mean, deviation);
    for (int32_t i = 0; i < count; ++i)
        out[i] = distribution(*engine);
}

void GaussianNoise::blend(double* out, int32_t count, double fraction, double mean, double deviation)
{
    ensureEngine();
    std::normal_distribution<double> distribution(mean, deviation);
    const double keep = 1.0 - fraction;
    for (int32_t i = 0; i < count; ++i)
        out[i] = keep * out[i] + fraction * distribution(*engine);
}
