/*
 * Checks two noise sources: a gradient noise summed over octaves, and a generator of normally
 * distributed samples. A parameter block, a sample rate and a seed fix the octave count, the gain
 * and the permutation. The hashed gradients come from that permutation, and sample values are the
 * amplitude-scaled mean of gradient noise read at growing frequencies. Expected values are
 * recomputed here from those exposed pieces, so a change of formula shows up as a numeric
 * difference. Both sources take their random seed from one replaceable seed source, which is
 * global state: a test that swaps it has to put the old one back.
 */
#include "Tones/FractalNoise.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// Half of this, 22050 Hz, is the bound that the expected octave counts below depend on.
constexpr int32_t noiseRate = 44100;
constexpr double noiseNaN = std::numeric_limits<double>::quiet_NaN();

FractalNoise::Parameters parameters(double frequency, int32_t octaveLimit, double lacunarity = 2.0,
                                    double dbDelta = -6.0, double amplitude = 1.0)
{
    FractalNoise::Parameters block;
    block.frequency = frequency;
    block.amplitude = amplitude;
    block.octaveLimit = octaveLimit;
    block.lacunarity = lacunarity;
    block.dbDelta = dbDelta;
    return block;
}

// Puts the system random device back when a test that replaced it ends.
struct SeedSourceGuard
{
    // The setter installs the new source and hands back the old one, so a single call both swaps
    // and saves. The saved function may be empty, which stands for the random device, and is put
    // back as it is.
    explicit SeedSourceGuard(RandomSeedSource source) : previous(setRandomSeedSource(std::move(source))) {}
    ~SeedSourceGuard() { setRandomSeedSource(previous); }
    RandomSeedSource previous;
};

std::vector<double> values(const FractalNoise& source, int32_t count)
{
    std::vector<double> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = source.valueAt(i);
    return out;
}

// One row of the octave table: limit is the number asked for, octaves the number expected after
// the half-rate bound and the lacunarity check.
struct OctaveCase
{
    double frequency;
    double lacunarity;
    int32_t limit;
    int32_t octaves;
};

TEST(FractalNoiseTest, CountsTheOctavesBelowHalfTheRateUpToTheLimit)
{
    // The count multiplies the frequency by the lacunarity while the result stays below 22050.
    // With 2000 Hz and 3.0 that gives 2000, 6000 and 18000; the next, 54000, is too high, so 3
    // octaves remain of the 6 allowed.
    const OctaveCase cases[] = {
        {5.0, 2.0, 3, 3},        // far below half the rate: the limit counts
        {8000.0, 2.0, 3, 2},     // 8000, 16000; 32000 is no longer below 22050
        {2000.0, 2.0, 6, 4},     // 2000 .. 16000
        {2000.0, 3.0, 6, 3},     // 2000, 6000, 18000
        {22049.0, 2.0, 4, 1},
        {22050.0, 2.0, 4, 0},    // at half the rate: no octave, silent
        {0.0, 2.0, 5, 1},        // frequency 0 or below: one octave (of zeros)
        {-3.0, 2.0, 5, 1},
        {5.0, 2.0, 0, 0},        // no octave asked for
        {5.0, 2.0, -2, 0},
        // A lacunarity that does not climb would count for ever: silent.
        {5.0, 1.0, 3, 0},
        {5.0, 0.5, 3, 0},
        {5.0, -2.0, 3, 0},
        {5.0, noiseNaN, 3, 0},
        {noiseNaN, 2.0, 3, 0},
        {std::numeric_limits<double>::infinity(), 2.0, 3, 0},
    };
    for (const OctaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz x " << c.lacunarity << " limit " << c.limit);
        const FractalNoise source(parameters(c.frequency, c.limit, c.lacunarity), noiseRate, 7);
        EXPECT_EQ(source.getOctaves(), c.octaves);
    }
}

TEST(FractalNoiseTest, SourcesThatCannotSoundStayAtZero)
{
    // Two kinds of silence meet here. Frequencies of 0 or below still count one octave but give
    // zeros, while the other blocks end up with no octave at all, where a weighted mean would have
    // no weights to divide by.
    const FractalNoise::Parameters blocks[] = {
        parameters(0.0, 3), parameters(-5.0, 3), parameters(5.0, 0), parameters(30000.0, 3),
        parameters(5.0, 4, 1.0), parameters(5.0, 4, 0.25), parameters(noiseNaN, 2),
    };
    for (const FractalNoise::Parameters& block : blocks) {
        SCOPED_TRACE(testing::Message() << block.frequency << " Hz, " << block.octaveLimit << " octaves, x "
                                        << block.lacunarity);
        const FractalNoise source(block, noiseRate, 11);
        // INT32_MAX covers the top of the index range, where integer arithmetic on the index could
        // overflow.
        for (int32_t i : {0, 1, 137, 44100, 1000003, INT32_MAX})
            EXPECT_EQ(source.valueAt(i), 0.0) << "at " << i;
    }
}

TEST(FractalNoiseTest, GradientNoiseIsZeroAtTheLatticeAndRepeatsEvery65536Units)
{
    const FractalNoise source(parameters(5.0, 1), noiseRate, 3);
    // At a lattice point the distance t to the left neighbour is 0, which cancels its term; the
    // right neighbour is 1 away, where its falloff (1 - 1)^4 is 0. The result is exactly 0
    // whatever the gradients are, hence the exact comparison.
    for (double x : {0.0, 1.0, 2.0, 255.0, 256.0, 65535.0, 65536.0, 1e6, -1.0, -65537.0})
        EXPECT_EQ(source.gradientNoise(x), 0.0) << x;
    // Adding 65536 costs the fraction some low bits, so these are compared with a tolerance.
    for (double x : {0.3, 17.71, 40000.5, 65535.9})
        EXPECT_NEAR(source.gradientNoise(x + 65536.0), source.gradientNoise(x), 1e-9) << x;
    // Negative coordinates use the low 16 bits as well.
    EXPECT_NEAR(source.gradientNoise(-0.75), source.gradientNoise(65535.25), 1e-9);
    // Nothing that is not a number reaches the integer conversion.
    EXPECT_EQ(source.gradientNoise(noiseNaN), 0.0);
    EXPECT_EQ(source.gradientNoise(std::numeric_limits<double>::infinity()), 0.0);
}

TEST(FractalNoiseTest, GradientNoiseFollowsTheHashedGradients)
{
    const FractalNoise source(parameters(5.0, 1), noiseRate, 99);
    const std::vector<uint8_t>& permutation = source.getPermutation();
    // The low three bits give a size of 1 to 8 and bit 3 the sign; the upper four bits have no
    // effect. For h = 13 the sign bit is set and 13 & 7 is 5, so the gradient is -6.
    const auto gradient = [](uint8_t h) { return ((h & 8) ? -1.0 : 1.0) * ((h & 7) + 1); };
    for (double x : {0.25, 10.5, 300.9, 65535.4}) {
        const auto p = static_cast<size_t>(std::floor(x));
        const double t = x - std::floor(x);
        const double g0 = gradient(permutation[p]);
        // The right neighbour wraps: for x = 65535.4 the left index is 65535 and the right one is
        // 0.
        const double g1 = gradient(permutation[(p + 1) % 65536]);
        // Each gradient is weighted by its signed distance and a falloff that reaches 0 one unit
        // away. With gradients 8 and -8 at t = 0.5 the sum is 2 x 8 x 0.5 x 0.75^4 = 2.53125, and
        // the factor brings that to 1, which is what lets the amplitude act as a bound.
        const double expected =
            (g0 * t * std::pow(1 - t * t, 4) + g1 * (t - 1) * std::pow(1 - (t - 1) * (t - 1), 4)) * 0.3950617283950617;
        EXPECT_NEAR(source.gradientNoise(x), expected, 1e-12) << x;
    }
}

TEST(FractalNoiseTest, ValuesStayWithinTheAmplitude)
{
    const FractalNoise one(parameters(40.0, 1, 2.0, -6.0, 12.0), noiseRate, 5);
    // The fifth octave lies at 640 Hz, far below half the rate, so all five take part. Dividing by
    // the sum of the weights keeps the mixture within the same bound as a single octave.
    const FractalNoise several(parameters(40.0, 5, 2.0, -3.0, 12.0), noiseRate, 5);
    double largest = 0.0;
    // The lattice coordinate moves by 40 x 2 / 44100 per sample, so the loop crosses about 362
    // lattice cells.
    for (int32_t i = 0; i < 200000; ++i) {
        const double a = one.valueAt(i);
        const double b = several.valueAt(i);
        ASSERT_LE(std::fabs(a), 12.0) << i;
        ASSERT_LE(std::fabs(b), 12.0) << i;
        largest = std::max(largest, std::fabs(a));
    }
    // It does move: a 40 Hz source changes direction about 80 times a second.
    EXPECT_GT(largest, 3.0);
}

TEST(FractalNoiseTest, OneOctaveIgnoresGainAndLacunarity)
{
    const FractalNoise a(parameters(5.0, 1, 2.0, -6.0, 3.0), noiseRate, 21);
    const FractalNoise b(parameters(5.0, 1, 3.5, 6.0, 3.0), noiseRate, 21);
    for (int32_t i : {0, 1000, 4410, 12345, 999999}) {
        EXPECT_EQ(a.valueAt(i), b.valueAt(i)) << i;
        // Two lattice units make one period, so sample i is read at i x frequency x 2 / rate;
        // sample 4410 at 5 Hz lands at about 1. The comparison is exact, so the order of the
        // multiplications matters: regrouping them can change the last bit.
        EXPECT_EQ(a.valueAt(i), a.gradientNoise(i * 5.0 * (2.0 / noiseRate)) * 3.0) << i;
    }
}

TEST(FractalNoiseTest, SeveralOctavesGiveTheWeightedMeanOfTheOctaves)
{
    const FractalNoise source(parameters(5.0, 3, 2.0, -6.0, 2.0), noiseRate, 21);
    ASSERT_EQ(source.getOctaves(), 3);
    // Decibels to an amplitude factor: -6 dB gives about 0.501.
    const double gain = std::pow(10.0, -6.0 / 20.0);
    EXPECT_DOUBLE_EQ(source.getGain(), gain);
    const double step = 2.0 / noiseRate;
    for (int32_t i : {1, 777, 44100, 300001}) {
        // The octaves lie at 5, 10 and 20 Hz with weights of about 1, 0.501 and 0.251. Their sum
        // is divided by about 1.752 and then scaled by the amplitude 2.
        const double sum = source.gradientNoise(i * 5.0 * step) + gain * source.gradientNoise(i * 10.0 * step) +
                           gain * gain * source.gradientNoise(i * 20.0 * step);
        EXPECT_NEAR(source.valueAt(i), sum / (1.0 + gain + gain * gain) * 2.0, 1e-12) << i;
    }
}

TEST(FractalNoiseTest, PermutationHoldsEveryByteValue256Times)
{
    const FractalNoise source(parameters(5.0, 1), noiseRate, 12345);
    const std::vector<uint8_t>& permutation = source.getPermutation();
    ASSERT_EQ(permutation.size(), 65536u);
    std::array<int, 256> counts{};
    for (uint8_t value : permutation)
        ++counts[value];
    // 65536 entries shared by 256 values make 256 each; a shuffle only moves entries, so the
    // counts have to survive it.
    for (int value = 0; value < 256; ++value)
        EXPECT_EQ(counts[static_cast<size_t>(value)], 256) << value;
    // Shuffled: the entries are not in their starting order.
    int inPlace = 0;
    for (size_t i = 0; i < permutation.size(); ++i)
        inPlace += permutation[i] == (i & 0xFF);
    // A random order leaves about one entry in 256 in place by chance, some 256 in all, so the
    // bound sits well above chance and far below the 65536 of an unshuffled table.
    EXPECT_LT(inPlace, 1000);
}

TEST(FractalNoiseTest, EqualSeedsRepeatAndDistinctSeedsDiffer)
{
    const FractalNoise::Parameters block = parameters(30.0, 3);
    const FractalNoise a(block, noiseRate, 42);
    const FractalNoise b(block, noiseRate, 42);
    const FractalNoise c(block, noiseRate, 43);
    EXPECT_EQ(a.getPermutation(), b.getPermutation());
    EXPECT_EQ(values(a, 5000), values(b, 5000));
    EXPECT_NE(a.getPermutation(), c.getPermutation());
    EXPECT_NE(values(a, 5000), values(c, 5000));

    // Seed 0 draws a fresh seed each time.
    const FractalNoise d(block, noiseRate, 0);
    const FractalNoise e(block, noiseRate, 0);
    EXPECT_NE(d.getPermutation(), e.getPermutation());
}

TEST(FractalNoiseTest, ReseedRebuildsOnlyThePermutation)
{
    FractalNoise source(parameters(30.0, 3), noiseRate, 1);
    const FractalNoise other(parameters(30.0, 3), noiseRate, 2);
    // After this the source must match one constructed with seed 2, in its table and in its
    // samples, so nothing of seed 1 may linger.
    source.reseed(2);
    EXPECT_EQ(source.getPermutation(), other.getPermutation());
    EXPECT_EQ(source.getOctaves(), 3);
    EXPECT_EQ(values(source, 2000), values(other, 2000));
}

TEST(FractalNoiseTest, SeedZeroTakesTheRandomSeed)
{
    // Has to be in place before the sources with seed 0 are built, since they draw their seed
    // during construction.
    const SeedSourceGuard guard([] { return 777u; });
    EXPECT_EQ(getRandomSeed(), 777u);
    const FractalNoise drawn(parameters(30.0, 2), noiseRate, 0);
    const FractalNoise given(parameters(30.0, 2), noiseRate, 777);
    EXPECT_EQ(drawn.getPermutation(), given.getPermutation());

    const FractalNoise waveform = FractalNoise::waveformSource(0);
    EXPECT_EQ(waveform.getPermutation(), given.getPermutation());
}

TEST(FractalNoiseTest, ReplacingTheSeedSourceReturnsThePreviousOne)
{
    RandomSeedSource previous = setRandomSeedSource([] { return 5u; });
    EXPECT_FALSE(previous);  // the random device
    // Puts the device back and returns the replacement. This comes before the ASSERT, which leaves
    // the test when it fails and would otherwise leave the fixed seed to later tests.
    RandomSeedSource mine = setRandomSeedSource(previous);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine(), 5u);
    // The device again: two draws practically never agree twice in a row.
    EXPECT_FALSE(getRandomSeed() == getRandomSeed() && getRandomSeed() == getRandomSeed());
}

TEST(FractalNoiseTest, WaveformSourceIsOneOctaveAtUnitScale)
{
    const FractalNoise waveform = FractalNoise::waveformSource(9);
    EXPECT_EQ(waveform.getOctaves(), 1);
    EXPECT_DOUBLE_EQ(waveform.getGain(), 0.5);
    // The raw noise depends on the seed alone, so a 5 Hz source with the same seed has to agree at
    // equal coordinates.
    const FractalNoise seeded(parameters(5.0, 1), noiseRate, 9);
    for (double x : {0.5, 1234.25, 65000.75})
        EXPECT_EQ(waveform.gradientNoise(x), seeded.gradientNoise(x)) << x;
    // Step and frequency 1: sample i is read at lattice coordinate i, where
    // the noise is 0 (a phase held at a lattice point is silent).
    for (int32_t i : {0, 1, 99, 70000})
        EXPECT_EQ(waveform.valueAt(i), 0.0) << i;
}

struct Moments
{
    double mean;
    double variance;
};

// Population variance: divides by the count, not by the count less one. The samples must not be
// empty, or both divisions are 0 / 0.
Moments moments(const std::vector<double>& samples)
{
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size();
    double squares = 0.0;
    for (double x : samples)
        squares += (x - mean) * (x - mean);
    return {mean, squares / samples.size()};
}

TEST(GaussianNoiseTest, FillDrawsTheGivenNormalDistribution)
{
    GaussianNoise noise;
    // The engine is made by the first call that needs it, not by the constructor.
    EXPECT_FALSE(noise.hasEngine());
    std::vector<double> samples(400000);
    noise.fill(samples.data(), static_cast<int32_t>(samples.size()), 0.0, 0.1);
    EXPECT_TRUE(noise.hasEngine());
    const Moments m = moments(samples);
    EXPECT_NEAR(m.mean, 0.0, 0.0005);
    EXPECT_NEAR(m.variance, 0.01, 0.0002);
    // 0.3 is three standard deviations here; a normal distribution leaves about 0.27 % outside,
    // roughly 1080 of the 400000 samples.
    const size_t beyondThree = std::count_if(samples.begin(), samples.end(), [](double x) { return std::fabs(x) > 0.3; });
    EXPECT_NEAR(static_cast<double>(beyondThree) / samples.size(), 0.0027, 0.0005);
}

TEST(GaussianNoiseTest, BlendMixesNoiseIntoTheSignal)
{
    GaussianNoise noise;
    std::vector<double> signal(400000, 1.0);
    // A share of 0.25 keeps 0.75 of the signal, so the constant 1 gives a mean of 0.75. The noise
    // is scaled by 0.25 and its variance by 0.25 squared, 0.0625.
    noise.blend(signal.data(), static_cast<int32_t>(signal.size()), 0.25, 0.0, 1.0);
    const Moments m = moments(signal);
    EXPECT_NEAR(m.mean, 0.75, 0.005);
    EXPECT_NEAR(m.variance, 0.0625, 0.001);

    // With a share of 0 the samples must come back bit for bit, not merely close.
    std::vector<double> untouched(100, 0.5);
    noise.blend(untouched.data(), 100, 0.0, 0.0, 1.0);
    EXPECT_EQ(untouched, std::vector<double>(100, 0.5));
}

TEST(GaussianNoiseTest, EngineIsSeededOnceAndEachCallDrawsAFreshDistribution)
{
    // The engine takes its seed at the first fill, so the fixed source must be installed by then
    // and stay for the second generator below.
    const SeedSourceGuard guard([] { return 2024u; });
    GaussianNoise noise;
    double first[3];
    double second[2];
    noise.fill(first, 3, 0.0, 1.0);
    noise.fill(second, 2, 0.0, 1.0);

    // The same engine, but a new distribution per call: the partner of the
    // third value of the first call is dropped.
    std::mt19937 engine(2024u);
    std::normal_distribution<double> a(0.0, 1.0);
    for (double value : first)
        EXPECT_EQ(value, a(engine));
    // Reusing the first distribution could hand out the value it kept back from its last pair; a
    // fresh one draws from the engine, which carries on where the first three values left it.
    std::normal_distribution<double> b(0.0, 1.0);
    for (double value : second)
        EXPECT_EQ(value, b(engine));

    // A second source with the same seed gives the same sound; the engine is
    // not seeded again by later calls.
    GaussianNoise again;
    double repeat[3];
    again.fill(repeat, 3, 0.0, 1.0);
    EXPECT_EQ(std::vector<double>(repeat, repeat + 3), std::vector<double>(first, first + 3));
}

}  // namespace
