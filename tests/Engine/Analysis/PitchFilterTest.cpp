/*
 * Tests the pitch filter from its set-up down to the transform beneath it. The set-up derives a
 * block length, a lowest pitch and the longest searched lag from the sample rate and the update
 * rate. An estimate then computes the normalised autocorrelation (NSDF) of one block, collects its
 * key maxima, picks the first that is high enough and refines its lag into a frequency. Generated
 * tones with known answers check the whole path, while hand-made NSDF curves check the choice of
 * the peak alone. The filter must be configured before it can estimate, and it keeps its lags and
 * NSDF until the next estimate.
 */
#include "Analysis/PitchFilter.h"
#include "Analysis/SignalProcessingDouble.h"
#include "Options/AnalyzerData.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Sum of cosines: (frequency, amplitude) pairs.
std::vector<float> phasedTones(int frames, double rate, std::initializer_list<std::pair<double, double>> parts,
                               double phase = 0.3)
{
    // Starts from zeros because the tones are added on top of each other. All parts share one
    // phase, and the default of 0.3 keeps the block from starting exactly on a crest.
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    for (const auto& part : parts)
        for (int i = 0; i < frames; ++i)
            out[static_cast<size_t>(i)] += static_cast<float>(part.second * std::cos(2.0 * M_PI * part.first * i / rate + phase));
    return out;
}

// Takes 20 times the logarithm of the mean square, not of the root mean square. An amplitude of
// 0.5 has a mean square of 0.125 and so gives -18.06 dB, twice the usual figure.
double expectedLevelDb(double meanSquare)
{
    return 20.0 * std::log10(meanSquare);
}

// ---- Set-up ----------------------------------------------------------------

struct ConfigureCase
{
    // The first three fields are the input and the last three the expected set-up. An override of
    // 0 means that the block length follows from the update rate.
    int32_t rate;
    double updatesPerSecond;
    int32_t blockOverride;
    int32_t blockLength;
    double minFrequency;
    int32_t maxLag;
};

// The block is the samples per update rounded up to a power of two: 44100 / 44 = 1002.3 gives
// 1024. The lowest pitches fit 1.5 times the whole part of rate / block, here 43 * 1.5 = 64.5 Hz,
// and the lag limit is the rate divided by that, rounded: 683.7 gives 684.
TEST(PitchFilterConfigure, BlockLengthLowestPitchAndLagLimit)
{
    const ConfigureCase cases[] = {
        {44100, 44.0, 0, 1024, 64.5, 684},     // 1002.3 samples per update
        {48000, 44.0, 0, 2048, 34.5, 1391},    // 1090.9
        {44100, 44.0, 1500, 2048, 31.5, 1400}, // the override wins
        {44100, 44.0, 1024, 1024, 64.5, 684},  // a power of two stays as it is
        {44100, 44.0, 1025, 2048, 31.5, 1400},
        {22050, 44.0, 0, 512, 64.5, 342},
        {44100, 10.0, 0, 8192, 7.5, 5880},
        {96000, 44.0, 0, 4096, 34.5, 2783},
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.updatesPerSecond << "/s, override " << c.blockOverride);
        Tessavo::Tessavo3 filter;
        filter.configure(c.updatesPerSecond, c.rate, 0.85, c.blockOverride);
        EXPECT_EQ(filter.getBlockLength(), c.blockLength);
        EXPECT_EQ(filter.getWindowSize(), c.blockLength);
        // Twice the block leaves room for zero padding, without which the autocorrelation computed
        // by the transform would wrap around the end of the block.
        EXPECT_EQ(filter.getFftLength(), 2 * c.blockLength);
        EXPECT_DOUBLE_EQ(filter.getMinFrequency(), c.minFrequency);
        EXPECT_EQ(filter.getMaxLag(), c.maxLag);
        EXPECT_EQ(filter.getSampleRate(), c.rate);
        EXPECT_DOUBLE_EQ(filter.getVolumeFloorDb(), -100.0);
    }
}

TEST(PitchFilterConfigure, InitTakesUpdatesAndThresholdFromTheAnalyzerSettings)
{
    Options::AnalyzerData data;
    Tessavo::Tessavo filter;
    // Default settings must give the same block and threshold as the explicit calls elsewhere,
    // which pass 44 updates and 0.85.
    filter.init(44100, data);
    EXPECT_EQ(filter.getWindowSize(), 1024);
    EXPECT_DOUBLE_EQ(filter.getThreshold(), 0.85);

    // 44100 / 20 = 2205 samples no longer fit into 2048, so the block becomes 4096. The second
    // init on the same filter must replace the first set-up completely.
    data.pitchUpdatesPerSecond = 20.0;   // 2205 samples
    data.pitchThreshold = 0.7;
    filter.init(44100, data);
    EXPECT_EQ(filter.getWindowSize(), 4096);
    EXPECT_DOUBLE_EQ(filter.getThreshold(), 0.7);
}

// The lag limit is the rate divided by the lowest pitch: 44100 / 100 = 441. A tone of 120 Hz has a
// lag of 367.5 and is found; one of 80 Hz would need 551.
TEST(PitchFilterConfigure, SetMinFrequencyLimitsTheSearchedLags)
{
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, 0);
    filter.setMinFrequency(100.0);
    EXPECT_EQ(filter.getMaxLag(), 441);
    PitchEstimate result;
    const std::vector<float> high = phasedTones(1024, 44100, {{120.0, 0.5}});
    EXPECT_TRUE(filter.estimate(high.data(), result));
    EXPECT_NEAR(result.frequency, 120.0, 0.1);
    const std::vector<float> low = phasedTones(1024, 44100, {{80.0, 0.5}});
    EXPECT_FALSE(filter.estimate(low.data(), result));

    // 0 leaves the searched lags alone; a limit below the block's longest
    // lag is not lifted beyond the block.
    filter.setMinFrequency(0.0);
    EXPECT_EQ(filter.getMaxLag(), 441);
    filter.setMinFrequency(10.0);
    // 44100 / 10 would be 4410, more than the block holds, so the limit stops at 1024.
    EXPECT_EQ(filter.getMaxLag(), 1024);
    filter.setMinFrequency(-5.0);
    // A negative pitch gives a limit of 0. No lag is left to search, and the tone found before is
    // now rejected.
    EXPECT_EQ(filter.getMaxLag(), 0);
    EXPECT_FALSE(filter.estimate(high.data(), result));
}

// A rate below the block length sets no lowest pitch. Left at a longer
// earlier set-up's lag limit the search would read past the new, shorter
// NSDF (ASan reports it).
TEST(PitchFilterConfigure, ShorterBlockAfterLongerOneNeverSearchesPastIt)
{
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 48000, 0.85, 0);
    // Makes sure that the first set-up really leaves a limit above 1024; otherwise the second one
    // would prove nothing.
    ASSERT_EQ(filter.getMaxLag(), 1391);
    filter.configure(44.0, 1000, 0.85, 1024);
    EXPECT_EQ(filter.getBlockLength(), 1024);
    EXPECT_DOUBLE_EQ(filter.getMinFrequency(), 0.0);
    EXPECT_LE(filter.getMaxLag(), 1024);
    // At 1000 samples per second a tone of 10 Hz has a lag of 100, well inside the block, so the
    // filter must still work without a lowest pitch.
    const std::vector<float> block = phasedTones(1024, 1000, {{10.0, 0.5}});
    PitchEstimate result;
    EXPECT_TRUE(filter.estimate(block.data(), result));
    EXPECT_NEAR(result.frequency, 10.0, 0.05);
}

TEST(PitchFilterConfigure, UnconfiguredOrDegenerateFiltersFindNothing)
{
    const std::vector<float> block = phasedTones(1024, 44100, {{220.0, 0.5}});
    PitchEstimate result;
    // A value left from earlier use shows that a failed estimate overwrites the result instead of
    // leaving an old pitch behind.
    result.frequency = 123.0;
    Tessavo::Tessavo fresh;
    EXPECT_EQ(fresh.getWindowSize(), 0);
    EXPECT_FALSE(fresh.estimate(block.data(), result));
    EXPECT_EQ(result.frequency, 0.0);
    EXPECT_EQ(result.peakIndex, -1);

    // Updates per second of 0 or no number: the block length stays bounded.
    Tessavo::Tessavo zeroUpdates;
    zeroUpdates.configure(0.0, 44100, 0.85, 0);
    // Dividing by 0 updates gives infinity, which has to be capped before it becomes an integer
    // length.
    EXPECT_EQ(zeroUpdates.getBlockLength(), Tessavo::NsdfPitchFilter::maxBlockLength);
    Tessavo::Tessavo nanUpdates;
    nanUpdates.configure(std::nan(""), 44100, 0.85, 0);
    // Comparisons with a value that is not a number are false, so a simple cap could let it
    // through. The exact length is left open and just its bounds are checked.
    EXPECT_GE(nanUpdates.getBlockLength(), 1);
    EXPECT_LE(nanUpdates.getBlockLength(), Tessavo::NsdfPitchFilter::maxBlockLength);
    // The estimate reads a whole block through a bare pointer, so the buffer takes its size from
    // the filter.
    std::vector<float> shortBlock(static_cast<size_t>(nanUpdates.getBlockLength()), 0.25f);
    EXPECT_FALSE(nanUpdates.estimate(shortBlock.data(), result));
}

// ---- Estimates of generated blocks --------------------------------------------

TEST(PitchFilterEstimate, Sine220HzAt44100)
{
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, 0);
    ASSERT_EQ(filter.getWindowSize(), 1024);
    const std::vector<float> block = phasedTones(1024, 44100, {{220.0, 0.5}});
    PitchEstimate result;
    ASSERT_TRUE(filter.estimate(block.data(), result));
    // The first key maximum sits at lag 200 (index 199), the refined lag
    // near 44100 / 220 = 200.45.
    ASSERT_FALSE(filter.getPeakLags().empty());
    EXPECT_EQ(filter.getPeakLags().front(), 199);
    EXPECT_EQ(result.peakIndex, 199);
    // The whole lag of 200 alone would give 220.5 Hz. The tolerance of 0.02 therefore holds only
    // if the lag is refined between samples.
    EXPECT_NEAR(44100.0 / result.frequency, 200.4545, 0.02);
    EXPECT_NEAR(result.frequency, 220.0, 0.02);
    EXPECT_GT(result.clarity, 0.99);
    EXPECT_LE(result.clarity, 1.0);
    // The level is 20 log10 of the mean square: 0.125 for amplitude 0.5.
    EXPECT_NEAR(result.volumeDb, expectedLevelDb(0.125), 0.2);
}

struct ToneCase
{
    const char* name;
    int32_t rate;
    std::vector<std::pair<double, double>> parts;
    bool found;
    double frequency;   // expected when found
};

// Lags decide the outcome: at 44100 Hz a tone of 66 Hz needs 668 and passes the limit of 684,
// while 63 Hz needs 700 and fails. Tones of 400, 600 and 800 Hz repeat together 200 times a
// second, so 200 Hz is found although it is not in the block.
TEST(PitchFilterEstimate, TonesAcceptedAndRejected)
{
    const ToneCase cases[] = {
        {"100 Hz", 44100, {{100.0, 0.5}}, true, 100.0},
        {"440 Hz at 48 kHz", 48000, {{440.0, 0.3}}, true, 440.0},
        {"150 Hz at 22050 Hz", 22050, {{150.0, 0.5}}, true, 150.0},
        {"66 Hz: lag 668 within the limit 684", 44100, {{66.0, 0.5}}, true, 66.0},
        // Harmonics stronger than the fundamental must not give an octave.
        {"150 Hz with five harmonics", 44100, {{150.0, 0.2}, {300.0, 0.3}, {450.0, 0.25}, {600.0, 0.15}, {750.0, 0.1}}, true, 150.0},
        {"missing fundamental 200 Hz", 44100, {{400.0, 0.3}, {600.0, 0.3}, {800.0, 0.3}}, true, 200.0},
        {"1000 Hz", 44100, {{1000.0, 0.5}}, true, 1000.0},
        // Beyond the longest searched lag.
        {"50 Hz: lag 882 beyond 684", 44100, {{50.0, 0.5}}, false, 0.0},
        {"63 Hz: lag 700 beyond 684", 44100, {{63.0, 0.5}}, false, 0.0},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tessavo::Tessavo3 filter;
        filter.configure(44.0, c.rate, 0.85, 0);
        const int n = filter.getWindowSize();
        std::vector<float> block(static_cast<size_t>(n), 0.0f);
        double meanSquare = 0.0;
        // The parts come in a vector, while phasedTones takes an initialiser list, so the tones
        // are made one at a time and added here.
        for (const auto& part : c.parts) {
            const std::vector<float> one = phasedTones(n, c.rate, {part});
            for (int i = 0; i < n; ++i)
                block[static_cast<size_t>(i)] += one[static_cast<size_t>(i)];
        }
        for (float x : block)
            meanSquare += static_cast<double>(x) * x;
        meanSquare /= n;
        PitchEstimate result;
        EXPECT_EQ(filter.estimate(block.data(), result), c.found);
        // The level is checked before the branch because it must be reported for rejected tones
        // too. It comes from the actual samples, so the tolerance can be tight.
        EXPECT_NEAR(result.volumeDb, expectedLevelDb(meanSquare), 1e-6);
        if (c.found) {
            // The tolerance is relative, 0.02 Hz at 100 Hz and 0.2 Hz at 1000 Hz, because the same
            // error in lag weighs more at a high pitch.
            EXPECT_NEAR(result.frequency, c.frequency, c.frequency * 2e-4);
            EXPECT_GT(result.clarity, 0.9);
            EXPECT_GE(result.peakIndex, 0);
        } else {
            EXPECT_EQ(result.frequency, 0.0);
            EXPECT_EQ(result.peakIndex, -1);
        }
    }
}

TEST(PitchFilterEstimate, QuietBlockRejectedOnVolumeWithItsLevelReported)
{
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, 0);
    // Mean square A^2 / 2 at -95 dB and at -85 dB.
    const double quiet = std::sqrt(2.0 * std::pow(10.0, -95.0 / 20.0));
    // This is the level formula solved for the amplitude: 20 * log10(A^2 / 2) = L gives A = sqrt(2
    // * 10^(L / 20)), about 0.0106 for -85 dB.
    const double audible = std::sqrt(2.0 * std::pow(10.0, -85.0 / 20.0));
    PitchEstimate result;
    const std::vector<float> quietBlock = phasedTones(1024, 44100, {{220.0, quiet}});
    EXPECT_FALSE(filter.estimate(quietBlock.data(), result));
    EXPECT_NEAR(result.volumeDb, -95.0, 0.2);
    EXPECT_GT(result.clarity, 0.99);   // periodic, only too quiet
    EXPECT_EQ(result.frequency, 0.0);
    EXPECT_EQ(result.peakIndex, -1);

    const std::vector<float> audibleBlock = phasedTones(1024, 44100, {{220.0, audible}});
    EXPECT_TRUE(filter.estimate(audibleBlock.data(), result));
    EXPECT_NEAR(result.volumeDb, -85.0, 0.2);
    EXPECT_NEAR(result.frequency, 220.0, 0.05);
}

TEST(PitchFilterEstimate, SilenceAndLevelLimits)
{
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, 0);
    PitchEstimate result;
    // The logarithm of a mean square of 0 is minus infinity and the normalisation would divide 0
    // by 0. The expected -120 dB and clarity 0 are the fixed answers for this block.
    const std::vector<float> silence(1024, 0.0f);
    EXPECT_FALSE(filter.estimate(silence.data(), result));
    EXPECT_EQ(result.volumeDb, -120.0);
    EXPECT_EQ(result.clarity, 0.0);
    EXPECT_EQ(result.frequency, 0.0);
    EXPECT_EQ(result.peakIndex, -1);
    EXPECT_TRUE(filter.getPeakLags().empty());

    // A square wave beyond full scale has a mean square above 1: the level
    // is limited to 0 dB.
    std::vector<float> loud(1024);
    // The sign changes every 100 samples, so the period is 200 and the pitch 44100 / 200 = 220.5
    // Hz. The mean square is 4, which would be +12 dB without the limit.
    for (int i = 0; i < 1024; ++i)
        loud[static_cast<size_t>(i)] = (i / 100) % 2 ? -2.0f : 2.0f;
    EXPECT_TRUE(filter.estimate(loud.data(), result));
    EXPECT_EQ(result.volumeDb, 0.0);
    EXPECT_NEAR(result.frequency, 220.5, 0.5);

    // Not a number anywhere in the block: no pitch, and no level beyond
    // the range.
    std::vector<float> broken = phasedTones(1024, 44100, {{220.0, 0.5}});
    // One such sample spreads through the transform into the whole NSDF, so the search must cope
    // with values for which each ordering comparison is false.
    broken[500] = std::nanf("");
    EXPECT_FALSE(filter.estimate(broken.data(), result));
    EXPECT_EQ(result.frequency, 0.0);
    // These two checks would also fail for a level that is not a number, so they prove that a real
    // one is reported.
    EXPECT_GE(result.volumeDb, -120.0);
    EXPECT_LE(result.volumeDb, 0.0);
}

TEST(PitchFilterEstimate, WhiteNoiseHasLowClarityAndNoPitch)
{
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, 0);
    // A fixed seed makes the noise the same in each run, and the standard defines the output of
    // mt19937, so the clarity limit cannot fail by chance.
    std::mt19937 generator(1234);
    // Read before the first estimate. If the list of lags had to grow during an estimate, the
    // capacity would differ afterwards, which would mean an allocation while signals are
    // processed.
    const size_t capacity = filter.getPeakLags().capacity();
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<float> block(1024);
        for (float& x : block)
            x = static_cast<float>(static_cast<double>(generator()) / generator.max() - 0.5);
        PitchEstimate result;
        EXPECT_FALSE(filter.estimate(block.data(), result));
        EXPECT_LT(result.clarity, 0.45);
        EXPECT_EQ(result.frequency, 0.0);
        // Many key maxima, all within the room reserved at set-up.
        EXPECT_GT(filter.getPeakLags().size(), 20u);
        EXPECT_EQ(filter.getPeakLags().capacity(), capacity);
    }
}

TEST(PitchFilterEstimate, NsdfIsTheNormalisedAutocorrelationPerLag)
{
    // Against a direct O(n^2) sum: entry i holds lag i + 1.
    Tessavo::Tessavo filter;
    // The override of 256 keeps the direct double sum below cheap. The comparison covers lags up
    // to the block length, not just those the pitch search uses.
    filter.configure(44.0, 8000, 0.85, 256);
    ASSERT_EQ(filter.getBlockLength(), 256);
    std::mt19937 generator(99);
    std::vector<float> block(256);
    for (int i = 0; i < 256; ++i)
        block[static_cast<size_t>(i)] = static_cast<float>(0.4 * std::sin(0.21 * i) + 0.1 * (static_cast<double>(generator()) / generator.max() - 0.5));
    PitchEstimate result;
    // Called for its side effect of filling the NSDF; whether a pitch is found does not matter
    // here.
    filter.estimate(block.data(), result);
    const double* nsdf = filter.getNsdf();
    for (int i = 0; i < 256; ++i) {
        const int lag = i + 1;
        double r = 0.0, m = 0.0;
        for (int j = 0; j + lag < 256; ++j) {
            const double a = block[static_cast<size_t>(j)], b = block[static_cast<size_t>(j + lag)];
            r += a * b;
            // The divisor counts the same pairs of samples as the product sum, so it shrinks with
            // the overlap and a perfect repetition gives 1 at any lag.
            m += a * a + b * b;
        }
        const double expected = m > 0.0 ? 2.0 * r / m : 0.0;
        ASSERT_NEAR(nsdf[i], expected, 1e-9) << "lag " << lag;
    }
    // At lag 256 no two samples overlap, both sums are 0, and the entry must be 0 instead of the
    // result of 0 / 0.
    EXPECT_EQ(nsdf[255], 0.0);
}

// Both classes are used through the common base, as a caller that picks one at run time would. The
// results are compared exactly, with no tolerance, since the same block must give the same
// numbers.
TEST(PitchFilterEstimate, BothFilterClassesBehaveAlike)
{
    Options::AnalyzerData data;
    std::vector<std::unique_ptr<PitchFilterBase>> filters;
    filters.emplace_back(new Tessavo::Tessavo);
    filters.emplace_back(new Tessavo::Tessavo3);
    const std::vector<float> block = phasedTones(1024, 44100, {{180.0, 0.3}, {360.0, 0.2}, {540.0, 0.1}});
    PitchEstimate results[2];
    for (int k = 0; k < 2; ++k) {
        filters[static_cast<size_t>(k)]->init(44100, data);
        EXPECT_TRUE(filters[static_cast<size_t>(k)]->estimate(block.data(), results[k]));
    }
    EXPECT_EQ(results[0].frequency, results[1].frequency);
    EXPECT_EQ(results[0].peakIndex, results[1].peakIndex);
    EXPECT_EQ(results[0].volumeDb, results[1].volumeDb);
    EXPECT_EQ(results[0].clarity, results[1].clarity);
    EXPECT_NEAR(results[0].frequency, 180.0, 0.05);
}

// One filter goes through larger and smaller blocks in turn. Buffers or limits left from the size
// before would spoil the next estimate.
TEST(PitchFilterEstimate, ReconfiguredFilterWorksAtTheNewSize)
{
    Tessavo::Tessavo3 filter;
    PitchEstimate result;
    const int32_t sizes[] = {2048, 512, 4096, 1024};
    for (int32_t size : sizes) {
        SCOPED_TRACE(size);
        filter.configure(44.0, 44100, 0.85, size);
        ASSERT_EQ(filter.getWindowSize(), size);
        const std::vector<float> block = phasedTones(size, 44100, {{330.0, 0.4}});
        ASSERT_TRUE(filter.estimate(block.data(), result));
        EXPECT_NEAR(result.frequency, 330.0, 0.1);
    }
}

// ---- Key maxima and the threshold ----------------------------------------------

// An NSDF shape: a lobe falling from 1 at position 0 to 0 at lobeEnd, then
// -0.2 except for triangular bumps (position, height, half width).
struct Bump
{
    // The height is reached at the position itself, and the bump is down to a single step of
    // height / halfWidth at its outermost samples.
    int position;
    double height;
    int halfWidth;
};

// The negative floor separates the bumps into regions of their own, because the search takes one
// maximum from each positive stretch. Bumps replace what is there instead of adding to it, so a
// later one wins where two overlap.
std::vector<double> shape(int length, int lobeEnd, std::initializer_list<Bump> bumps)
{
    std::vector<double> v(static_cast<size_t>(length), -0.2);
    for (int i = 0; i < lobeEnd && i < length; ++i)
        v[static_cast<size_t>(i)] = 1.0 - static_cast<double>(i) / lobeEnd;
    for (const Bump& b : bumps)
        for (int i = b.position - b.halfWidth + 1; i < b.position + b.halfWidth; ++i)
            if (i >= 0 && i < length)
                v[static_cast<size_t>(i)] = b.height * (1.0 - static_cast<double>(std::abs(i - b.position)) / b.halfWidth);
    return v;
}

struct MaximaCase
{
    const char* name;
    // The search length is one less than the number of values, so the value at position
    // searchLength may be read as the right-hand neighbour.
    std::vector<double> nsdf;   // searchLength + 1 values
    std::vector<int32_t> peakLags;
    int32_t best;
    int32_t chosen;   // with k = 0.85
};

TEST(PitchFilterKeyMaxima, RegionsBestAndChosenPeak)
{
    const int E = 683;   // maxLag 684
    std::vector<double> wideLobe(E + 1);
    // The curve swings between 0.1 and 0.9 with a period of 400 and never crosses zero, so no sign
    // change ends the first lobe.
    for (int i = 0; i <= E; ++i)
        wideLobe[static_cast<size_t>(i)] = 0.5 + 0.4 * std::cos(2.0 * M_PI * i / 400.0);   // positive throughout
    std::vector<double> plateau = shape(E + 1, 20, {{150, 0.9, 30}});
    // Two equal values side by side have no single sample above both neighbours; the first of them
    // has to be reported.
    plateau[151] = plateau[150];
    std::vector<double> atTheEnd = shape(E + 1, 20, {{E - 1, 0.9, 30}});
    std::vector<double> pastTheEnd = shape(E + 1, 20, {{E, 0.9, 30}});
    const MaximaCase cases[] = {
        {"0.9 at 100 reaches T = 0.8146", shape(E + 1, 20, {{100, 0.9, 30}, {200, 0.95, 30}}), {100, 200}, 200, 100},
        {"0.8 at 100 does not", shape(E + 1, 20, {{100, 0.8, 30}, {200, 0.95, 30}}), {100, 200}, 200, 200},
        {"equal heights: the earlier is best", shape(E + 1, 20, {{100, 0.9, 30}, {300, 0.9, 30}}), {100, 300}, 100, 100},
        {"three regions", shape(E + 1, 20, {{90, 0.5, 20}, {180, 0.97, 20}, {270, 0.96, 20}}), {90, 180, 270}, 180, 180},
        {"nothing after the first lobe", shape(E + 1, 20, {}), {}, 0, -1},
        // The first lobe is skipped only up to E/3 = 227: the maximum at
        // 400 inside one long positive region is found, still open at E.
        {"positive region past a third of the range", wideLobe, {400}, 400, 400},
        {"a plateau gives its first position", plateau, {150}, 150, 150},
        {"the last searched position", atTheEnd, {E - 1}, E - 1, E - 1},
        {"a maximum at position E is not searched", pastTheEnd, {}, 0, -1},
    };
    for (const MaximaCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case keeps lags of the case before out of the comparison.
        std::vector<int32_t> lags;
        const int32_t best = Tessavo::NsdfPitchFilter::findKeyMaxima(c.nsdf.data(), E, lags);
        EXPECT_EQ(lags, c.peakLags);
        EXPECT_EQ(best, c.best);
        EXPECT_EQ(Tessavo::NsdfPitchFilter::choosePeak(c.nsdf.data(), lags, best, 0.85), c.chosen);
    }
}

// The expected values fit b * (1 - (1 - k) * b) for a best height b: 0.95 * (1 - 0.15 * 0.95) =
// 0.814625. The threshold thus lies above plain k * b for b below 1 and meets it at 1.
TEST(PitchFilterKeyMaxima, Threshold)
{
    EXPECT_NEAR(Tessavo::NsdfPitchFilter::peakThreshold(0.95, 0.85), 0.814625, 1e-12);
    EXPECT_DOUBLE_EQ(Tessavo::NsdfPitchFilter::peakThreshold(1.0, 0.85), 0.85);
    EXPECT_DOUBLE_EQ(Tessavo::NsdfPitchFilter::peakThreshold(0.5, 0.85), 0.4625);
    // A lower k takes earlier, weaker maxima.
    const std::vector<double> nsdf = shape(684, 20, {{100, 0.7, 30}, {200, 0.95, 30}});
    std::vector<int32_t> lags;
    const int32_t best = Tessavo::NsdfPitchFilter::findKeyMaxima(nsdf.data(), 683, lags);
    EXPECT_EQ(Tessavo::NsdfPitchFilter::choosePeak(nsdf.data(), lags, best, 0.85), 200);
    // With k = 0.7 the threshold falls to 0.95 * (1 - 0.3 * 0.95) = 0.679, so the maximum of 0.7
    // at 100 is now high enough.
    EXPECT_EQ(Tessavo::NsdfPitchFilter::choosePeak(nsdf.data(), lags, best, 0.7), 100);
}

TEST(PitchFilterKeyMaxima, EmptyOrTinyRanges)
{
    const std::vector<double> nsdf = shape(8, 2, {{4, 0.9, 2}});
    // These lengths leave no room for a peak with neighbours behind the first lobe, and a negative
    // one must not be turned into a huge unsigned count.
    for (int32_t length : {-1, 0, 1, 2}) {
        SCOPED_TRACE(length);
        std::vector<int32_t> lags;
        EXPECT_EQ(Tessavo::NsdfPitchFilter::findKeyMaxima(nsdf.data(), length, lags), 0);
        EXPECT_TRUE(lags.empty());
        // With an empty list there is no maximum to read, so -1 comes back instead of a position,
        // and best must not be used as an index.
        EXPECT_EQ(Tessavo::NsdfPitchFilter::choosePeak(nsdf.data(), lags, 0, 0.85), -1);
    }
}

// ---- The double-precision FFT beneath it ------------------------------------------

TEST(SignalProcessingDouble, ForwardAndInverseAreUnscaledTransforms)
{
    // Includes 1 and 2 as the smallest transforms and 12 as a length that is not a power of two.
    for (int size : {1, 2, 8, 12, 2048}) {
        SCOPED_TRACE(size);
        SignalProcessing::RealFftDouble fft(size);
        ASSERT_TRUE(fft.isValid());
        std::vector<double> x(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            x[static_cast<size_t>(i)] = std::sin(0.7 * i) + 0.25 * i / size;
        // std::vector storage may be unaligned for FFTW: the object copies.
        std::vector<double> spectrum(static_cast<size_t>(fft.getComplexDoubles()));
        fft.forward(x.data(), spectrum.data());
        for (int k = 0; k <= size / 2; ++k) {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < size; ++i) {
                re += x[static_cast<size_t>(i)] * std::cos(2.0 * M_PI * k * i / size);
                // The minus sign fixes the direction of the forward transform as exp(-2 pi i k n /
                // size). The opposite sign would give the conjugate spectrum.
                im -= x[static_cast<size_t>(i)] * std::sin(2.0 * M_PI * k * i / size);
            }
            EXPECT_NEAR(spectrum[static_cast<size_t>(2 * k)], re, 1e-9 * size);
            EXPECT_NEAR(spectrum[static_cast<size_t>(2 * k + 1)], im, 1e-9 * size);
        }
        // FFTW's complex-to-real transforms may destroy their input. The copy proves that inverse
        // leaves the caller's spectrum as it was, and it supplies the input for the overwriting
        // variant below.
        const std::vector<double> kept = spectrum;
        std::vector<double> back(static_cast<size_t>(size));
        fft.inverse(spectrum.data(), back.data());
        EXPECT_EQ(spectrum, kept);
        // Neither direction divides by the length, so going there and back multiplies the signal
        // by size, and callers must scale it themselves.
        for (int i = 0; i < size; ++i)
            EXPECT_NEAR(back[static_cast<size_t>(i)], size * x[static_cast<size_t>(i)], 1e-9 * size);

        // The same through aligned buffers, overwriting the spectrum.
        double* alignedSpectrum = SignalProcessing::allocateDoubles(kept.size());
        double* alignedBack = SignalProcessing::allocateDoubles(static_cast<size_t>(size));
        std::copy(kept.begin(), kept.end(), alignedSpectrum);
        fft.inverseOverwritingInput(alignedSpectrum, alignedBack);
        // Both inverses must agree within rounding; the spectrum buffer is not looked at again,
        // since its content is lost.
        for (int i = 0; i < size; ++i)
            EXPECT_NEAR(alignedBack[i], back[static_cast<size_t>(i)], 1e-9 * size);
        // Buffers from allocateDoubles go back through freeAligned; they are raw pointers with no
        // owner that would release them.
        SignalProcessing::freeAligned(alignedSpectrum);
        SignalProcessing::freeAligned(alignedBack);
    }
}

TEST(SignalProcessingDouble, InvalidSizesLeaveAnEmptyObject)
{
    SignalProcessing::RealFftDouble fft;
    // Zero, a negative length and one just above 2^27 are refused. The object must stay usable for
    // questions such as isValid afterwards.
    for (int size : {0, -4, (1 << 27) + 1}) {
        EXPECT_FALSE(fft.initSize(size));
        EXPECT_FALSE(fft.isValid());
    }
    double value = 1.0;
    // Input and output are the same single double, so any write by an empty object would show in
    // the value.
    fft.forward(&value, &value);   // does nothing
    EXPECT_EQ(value, 1.0);
}

}  // namespace
