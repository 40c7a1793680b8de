#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// The tone generator's randomness: fractal gradient ("coherent") noise that
// varies smoothly over time, and Gaussian white noise.
//
// Who calls what:
// - The generator state builds one FractalNoise per enabled noise setting
//   (seed 0: a fresh random seed) and calls valueAt(sample index) once per
//   sample of the sound for the target it modulates; the values are cents.
// - For the "Coherent Noise" waveform the state builds
//   FractalNoise::waveformSource(seed) and evaluates only gradientNoise at
//   each partial's phase (phases run modulo 65536 there).
// - White noise and breathiness come from one GaussianNoise per state.
//
// Invariants: a FractalNoise is immutable after construction except for
// reseed, and evaluation allocates nothing and calls nothing virtual. A
// source whose parameters would not give a finite result (no octaves, a
// lacunarity that is not above 1, a frequency that is not a number) is
// silent: valueAt is 0 everywhere.

// One value from the system's random device, a fresh device per call. Tests
// replace the device through setRandomSeedSource.
unsigned getRandomSeed();

// Replaces the random device behind getRandomSeed (an empty function puts the
// device back); returns the source that was in use (empty for the device).
// For tests that need reproducible "random" sounds; GUI thread only.
using RandomSeedSource = std::function<unsigned()>;
RandomSeedSource setRandomSeedSource(RandomSeedSource source);

class FractalNoise
{
public:
    // What a noise setting of the tone generator gives a source.
    struct Parameters
    {
        double frequency = 5.0;  // Hz; the lattice advances 2 x frequency cells per second
        double amplitude = 1.0;  // factor on the result
        int32_t octaveLimit = 1; // at most this many octaves are summed
        double lacunarity = 2.0; // frequency ratio of successive octaves
        double dbDelta = -6.0;   // level change of each further octave, dB
    };

    static constexpr int32_t permutationSize = 65536;

    // The octaves are those of frequency, frequency x lacunarity, ... that
    // stay below half the sample rate, at most octaveLimit of them (one for
    // a frequency <= 0, which makes the source silent). Seed 0 takes one
    // from getRandomSeed.
    FractalNoise(const Parameters& parameters, int32_t sampleRate, unsigned seed);

    // The waveform source of "Coherent Noise": frequency 1, step 1,
    // amplitude 1, lacunarity 2, gain 0.5, one octave, permutation from
    // reseed(seed), or from getRandomSeed when seed is 0.
    static FractalNoise waveformSource(unsigned seed);

    // Rebuilds the permutation from the seed (a seed of 0 is used as given);
    // nothing else changes.
    void reseed(unsigned seed);

    // The fractal value at a sample index: one octave scaled by amplitude,
    // or the weighted mean of the octaves scaled by amplitude.
    double valueAt(int32_t sampleIndex) const
    {
        if (octaves == 1)
            return gradientNoise(sampleIndex * frequency * step) * amplitude;
        if (octaves <= 0)
            return 0.0;
        double f = frequency;
        double weight = 1.0;
        double sum = 0.0;
        double total = 0.0;
        for (int32_t octave = 0; octave < octaves; ++octave) {
            sum += gradientNoise(sampleIndex * f * step) * weight;
            total += weight;
            weight *= gain;
            f *= lacunarity;
        }
        return sum / total * amplitude;
    }

    // One octave of gradient noise at lattice coordinate x, without the
    // amplitude: 0 at every integer, within -1..1, repeating every
    // 65536 units. A coordinate that is not finite (or beyond 64-bit
    // integers) gives 0.
    double gradientNoise(double x) const
    {
        if (!(std::fabs(x) < 9.0e18))
            return 0.0;
        const double cell = std::floor(x);
        const int64_t p = static_cast<int64_t>(cell);
        const double t = x - cell;
        const uint8_t h0 = permutation[static_cast<size_t>(p & 0xFFFF)];
        const uint8_t h1 = permutation[static_cast<size_t>((p + 1) & 0xFFFF)];
        const double u = t - 1.0;
        const double a = 1.0 - t * t;
        const double b = 1.0 - u * u;
        const double a2 = a * a;
        const double b2 = b * b;
        return (gradient(h0) * t * (a2 * a2) + gradient(h1) * u * (b2 * b2)) * (32.0 / 81.0);
    }

    int32_t getOctaves() const { return octaves; }
    double getGain() const { return gain; }
    const std::vector<uint8_t>& getPermutation() const { return permutation; }

private:
    FractalNoise() = default;

    // One of +-1 .. +-8 from the low four bits of a hash.
    static double gradient(uint8_t h)
    {
        const double g = static_cast<double>((h & 7) + 1);
        return (h & 8) ? -g : g;
    }

    double frequency = 0.0;
    double step = 0.0;        // lattice units per sample and Hz: 2 / sampleRate
    double amplitude = 0.0;
    double lacunarity = 2.0;
    double gain = 0.5;        // weight ratio of successive octaves
    int32_t octaves = 0;      // 0: silent
    std::vector<uint8_t> permutation;  // permutationSize entries, each byte value 256 times
};

// The Gaussian source of white noise and breathiness: one MT19937 engine,
// created on first use and seeded once from getRandomSeed. Every fill or
// blend makes its normal distribution afresh, so a second value of a polar
// pair still held at the end of a call is dropped.
class GaussianNoise
{
public:
    // Creates the engine when there is none yet.
    void ensureEngine();
    bool hasEngine() const { return engine != nullptr; }

    // out[i] = a draw of N(mean, deviation), i < count.
    void fill(double* out, int32_t count, double mean, double deviation);
    // out[i] = (1 - fraction) x out[i] + fraction x a draw of N(mean,
    // deviation), i < count.
    void blend(double* out, int32_t count, double fraction, double mean, double deviation);

private:
    std::unique_ptr<std::mt19937> engine;
};
