// The renderer's block chain: sample counts and blocks, fades, the
// normalisation rules and the level pass they leave to the caller, white
// noise and breathiness, resonances, and the progress reporter.
#include "Tones/SoundGeneratorBank.h"
#include "Tones/SoundGeneratorState.h"
#include "SoundGeneratorTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using SoundGeneratorTestSupport::sineTone;
using SoundGeneratorTestSupport::ToneOptions;
using SoundGeneratorTestSupport::twoPi;

// Gathers what a caller would hold after draining the renderer: the blocks joined into one sound,
// the length of each block, and the two level results, which are read only after the last block.
struct Rendered
{
    std::vector<float> sound;
    std::vector<int32_t> blocks;
    // True when the samples still need a level pass by the caller; the sound above is kept
    // unscaled in that case.
    bool postScale = false;
    // Divisor for that level pass: a sample divided by it lands on the wanted level.
    double levelValue = 0.0;
};

// Each call uses a state of its own, so two renders share nothing through it. No reporter is
// passed, so no reporter can cancel the render and the loop runs until the block count reaches 0.
Rendered renderBlocks(const ToneOptions& parameters, int32_t rate)
{
    SoundGeneratorState state;
    state.renderGeneratedSound(parameters, rate, 0);
    Rendered out;
    for (int32_t n; (n = state.renderNextBlock()) > 0;) {
        out.blocks.push_back(n);
        // Only the first n samples are taken, so a short last block stays right even if the buffer
        // is longer than the block.
        out.sound.insert(out.sound.end(), state.output32.begin(), state.output32.begin() + n);
    }
    out.postScale = state.postScale;
    out.levelValue = state.getLevelValue();
    return out;
}

// An empty sound has peak 0. A NaN sample is skipped, because the comparison inside std::max is
// false for it, so tests that care about NaN check std::isfinite themselves.
float soundPeak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// Population standard deviation over x[first] to x[first + n - 1], as the root of the mean square
// minus the squared mean. The caller must keep the window inside x and n above 0.
double deviationOf(const std::vector<float>& x, size_t first, size_t n)
{
    double sum = 0.0;
    double squares = 0.0;
    for (size_t i = first; i < first + n; ++i) {
        sum += x[i];
        squares += static_cast<double>(x[i]) * x[i];
    }
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
}

TEST(SoundGeneratorStateTest, SampleCountIsTheCeilingOfRateTimesDuration)
{
    struct Case
    {
        double seconds;
        int32_t rate;
        int32_t samples;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e-5 s at 44100 Hz is 0.441 samples and rounds up to 1, while 0.3 s must give exactly 13230
    // and no extra sample from rounding. Zero, negative and NaN durations and a zero rate give 0;
    // 1e6 s would be 4.41e10 samples, so the count stops at INT32_MAX.
    const Case cases[] = {
        {3.0, 44100, 132300}, {0.3, 44100, 13230}, {1e-5, 44100, 1},     {0.4, 48000, 19200},
        {0.0, 44100, 0},      {-1.0, 44100, 0},    {nan, 44100, 0},      {2.0, 0, 0},
        {1e6, 44100, INT32_MAX},                   {inf, 8000, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundGeneratorState::sampleCountFor(c.seconds, c.rate), c.samples) << c.seconds << " s at " << c.rate;
    // A block holds at most 60 seconds: 60 x 44100 = 2646000.
    EXPECT_EQ(SoundGeneratorState::largestBlockFor(44100), 2646000);
}

TEST(SoundGeneratorStateTest, SoundsWithoutSamplesEndAtOnce)
{
    for (const double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SoundGeneratorState state;
        state.renderGeneratedSound(sineTone(440.0, 3, seconds), 44100, 0);
        EXPECT_EQ(state.totalSamples, 0);
        EXPECT_EQ(state.renderNextBlock(), 0) << seconds;
        // Nothing left over marks a finished sound; a cancelled one also returns 0 but still has
        // samples remaining.
        EXPECT_EQ(state.remaining, 0);
    }
    SoundGeneratorState noRate;
    noRate.renderGeneratedSound(sineTone(440.0, 3, 1.0), 0, 0);
    EXPECT_EQ(noRate.renderNextBlock(), 0);
}

TEST(SoundGeneratorStateTest, DefaultSoundIsOneBlockPeakingAtOne)
{
    const Rendered r = renderBlocks(ToneOptions(), 44100);
    // 3 s at 44100 Hz is far below the 60 s block limit, so the renderer sees the whole sound and
    // can scale it itself, which is why no level pass is left.
    EXPECT_EQ(r.blocks, (std::vector<int32_t>{132300}));
    EXPECT_EQ(soundPeak(r.sound), 1.0f);
    EXPECT_FALSE(r.postScale);
}

TEST(SoundGeneratorStateTest, NormalisationReachesTheLevelOfItsType)
{
    struct Case
    {
        const char* name;
        int32_t magnitudeType;
        double fromMagnitude;
        double peak;
        // Zero demands an exact peak, which only the 0 dB case can promise. The other levels are
        // rounded decimals of 10^(dB / 20), such as 10^(-6 / 20) = 0.501187.
        double tolerance;
    };
    const Case cases[] = {
        {"after the filter, 0 dB", ToneOptions::NormalizeAfterFilter, 0.0, 1.0, 0.0},
        {"after the filter, -3 dB", ToneOptions::NormalizeAfterFilter, -3.0, 0.70795, 1e-5},
        {"after the filter, -6 dB", ToneOptions::NormalizeAfterFilter, -6.0, 0.501187, 1e-5},
        // Before the fades: the sound's crest lies past them.
        {"before the filter, -6 dB", ToneOptions::NormalizeBeforeFilter, -6.0, 0.501187, 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneOptions p;
        p.magnitudeType = c.magnitudeType;
        p.fromMagnitude = c.fromMagnitude;
        EXPECT_NEAR(soundPeak(renderBlocks(p, 44100).sound), c.peak, c.tolerance);
    }

    // By the sum of the amplitudes: 1 + 0.5 + 0.25.
    ToneOptions p = sineTone(300.0, 3, 0.5);
    // About -6.02 dB from one harmonic to the next, which halves the amplitude each time.
    p.harmonicAmplitudeDelta = 20.0 * std::log10(0.5);
    p.magnitudeType = ToneOptions::DontNormalize;
    const std::vector<float> raw = renderBlocks(p, 44100).sound;
    p.magnitudeType = 6;
    const std::vector<float> divided = renderBlocks(p, 44100).sound;
    ASSERT_EQ(raw.size(), divided.size());
    for (size_t i = 0; i < raw.size(); ++i)
        ASSERT_NEAR(divided[i], raw[i] / 1.75, 1e-6) << i;
    // Partials can at most add up to the sum of their amplitudes, so dividing by that sum keeps
    // the peak within 1.
    EXPECT_LE(soundPeak(divided), 1.0f);
}

TEST(SoundGeneratorStateTest, SoundsOfSeveralBlocksLeaveTheirLevelToTheCaller)
{
    // 61 s at 8000 Hz: a block of 60 s and one of 1 s.
    struct Case
    {
        const char* name;
        int32_t magnitudeType;
        double fromMagnitude;
        bool postScale;
    };
    const Case cases[] = {
        {"normalised after the filter", ToneOptions::NormalizeAfterFilter, 0.0, true},
        {"normalised after the filter to -6 dB", ToneOptions::NormalizeAfterFilter, -6.0, true},
        {"not normalised", ToneOptions::DontNormalize, 0.0, false},
        {"linear level sweep", ToneOptions::LinearMagnitudeSweep, 0.0, false},
        {"logarithmic level sweep", ToneOptions::LogMagnitudeSweep, 0.0, false},
        {"following the fundamental", ToneOptions::FollowFundamental, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneOptions p = sineTone(440.0, 3, 61.0);
        p.magnitudeType = c.magnitudeType;
        p.fromMagnitude = c.fromMagnitude;
        const Rendered r = renderBlocks(p, 8000);
        EXPECT_EQ(r.blocks, (std::vector<int32_t>{480000, 8000}));
        EXPECT_EQ(r.postScale, c.postScale);
        for (float v : r.sound)
            ASSERT_TRUE(std::isfinite(v));
        // The peak of both blocks together, since a level taken from one block alone could miss
        // the crest in the other.
        const float raw = soundPeak(r.sound);
        if (!c.postScale) {
            // The sound keeps its own level: three partials of 1, 0.5, 0.25.
            EXPECT_GT(raw, 1.0f);
            EXPECT_LT(raw, 1.75f);
            continue;
        }
        EXPECT_GT(raw, 1.05f) << "the blocks are not scaled";
        const double gain = std::pow(10.0, c.fromMagnitude / 20.0);
        // A raw peak of 1.5 at -6 dB would give a level value of 1.5 / 0.501187 = 2.993, and 1.5 /
        // 2.993 is the wanted 0.5012 again. The tolerance is relative because raw has been rounded
        // to float.
        EXPECT_NEAR(r.levelValue, raw / gain, 1e-6 * r.levelValue) << "the peak of the double samples";
        EXPECT_NEAR(raw / r.levelValue, gain, 1e-6) << "the level pass reaches the level";
    }
}

TEST(SoundGeneratorStateTest, FadesRiseOverTheFirstAndFallOverTheLastQuarterSecond)
{
    struct Case
    {
        int32_t rate;
        double seconds;
        bool fadesOut;
    };
    // Both fades need half a second together: 24000 samples at 48000 Hz and 22050 at 44100 Hz. The
    // 0.3 s sound has 13230, so it fades in but not out.
    const Case cases[] = {
        {48000, 0.4, false},   // 19200 samples: too short for both fades
        {44100, 0.3, false},
        {44100, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ToneOptions p = sineTone(1000.0, 1, c.seconds);
        p.magnitudeType = ToneOptions::DontNormalize;
        const std::vector<float> sound = renderBlocks(p, c.rate).sound;
        const size_t N = sound.size();
        const size_t L = static_cast<size_t>(c.rate / 4);
        // A raised cosine over 2L points that falls from 1 to almost 0 in its first half and
        // climbs back to 1 in its second. The fade-in reads the half from L on, the fade-out the
        // half from 0.
        auto ramp = [L](size_t j) { return 0.5 + 0.5 * std::cos(twoPi * j / (2.0 * L - 1.0)); };
        double worst = 0.0;
        for (size_t i = 0; i < N; ++i) {
            double expected = std::sin(twoPi * 1000.0 * i / c.rate);
            if (i < L)
                expected *= ramp(L + i);
            // N - L is unsigned, so a case that fades out must have at least L samples or the
            // subtraction would wrap.
            if (c.fadesOut && i >= N - L)
                expected *= ramp(i - (N - L));
            worst = std::max(worst, std::fabs(sound[i] - expected));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

TEST(SoundGeneratorStateTest, WhiteNoiseAndBreathinessHaveTheirDeviation)
{
    struct Case
    {
        const char* name;
        int32_t waveformType;
        double breathiness;
        double deviation;
    };
    const Case cases[] = {
        {"white noise", ToneOptions::WhiteNoise, 0.0, 0.1},
        {"white noise ignores breathiness", ToneOptions::WhiteNoise, 100.0, 0.1},
        {"a sine all breath", ToneOptions::SineWave, 100.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneOptions p = sineTone(440.0, 1, 2.0);
        p.waveformType = c.waveformType;
        p.breathiness = c.breathiness;
        p.magnitudeType = ToneOptions::DontNormalize;
        const std::vector<float> sound = renderBlocks(p, 44100).sound;
        // The window is the middle second of two, samples 22050 to 66149, clear of both fades of
        // 11025 samples, which would lower the deviation.
        EXPECT_NEAR(deviationOf(sound, 22050, 44100), c.deviation, 0.02 * c.deviation);
    }
    // Noise differs from render to render; a plain sine does not.
    ToneOptions p = sineTone(440.0, 2, 0.5);
    EXPECT_EQ(renderBlocks(p, 44100).sound, renderBlocks(p, 44100).sound);
    p.breathiness = 10.0;
    EXPECT_NE(renderBlocks(p, 44100).sound, renderBlocks(p, 44100).sound);
}

TEST(SoundGeneratorStateTest, ResonancesStartAfreshInEveryBlockWithoutAPath)
{
    // Not a whole number of periods in 60 s: the unfiltered second block
    // does not start at a zero.
    ToneOptions p = sineTone(203.37, 12, 61.0);
    p.applyFormantFilter = true;
    p.defaultNode.filters = {{true, 800.0, 80.0}, {true, 1200.0, 0.0}};
    p.magnitudeType = ToneOptions::DontNormalize;
    const Rendered filtered = renderBlocks(p, 8000);
    p.applyFormantFilter = false;
    const Rendered plain = renderBlocks(p, 8000);
    ASSERT_EQ(filtered.blocks, (std::vector<int32_t>{480000, 8000}));
    EXPECT_EQ(filtered.sound[480000], 0.0f) << "the new block's bank starts from zero coefficients";
    // The unfiltered sound is the control: were it 0 here as well, the zero above would say
    // nothing about the filter.
    EXPECT_NE(plain.sound[480000], 0.0f);
    EXPECT_NE(filtered.sound[1000], plain.sound[1000]);
    for (float v : filtered.sound)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(SoundGeneratorStateTest, ReporterHearsTheProgressAndCanStop)
{
    ToneOptions p = sineTone(440.0, 3, 61.0);
    SoundGeneratorState state;
    state.renderGeneratedSound(p, 8000, 0);
    std::vector<double> heard;
    // Returning true lets the render go on; false stops it.
    auto reporter = [&](double percent) {
        heard.push_back(percent);
        return true;
    };
    EXPECT_EQ(state.renderNextBlock(reporter), 480000);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    // Progress counts against the whole sound and not the block, so the first block ends at about
    // 98.36 %.
    EXPECT_NEAR(heard.back(), 100.0 * 480000 / 488000, 1e-9);
    EXPECT_GT(heard.front(), 0.0);

    // A stop during the second block: 0, and that block is not counted.
    int calls = 0;
    const int32_t positionBefore = state.position;
    // The counter is already 1 at the first call, so the reporter refuses at once.
    EXPECT_EQ(state.renderNextBlock([&](double) { return ++calls < 1; }), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state.remaining, 8000) << "0 with samples left: the caller sees a cancel";
    EXPECT_EQ(state.position, positionBefore);

    // Heard to the end, the last report is 100 %.
    SoundGeneratorState again;
    again.renderGeneratedSound(p, 8000, 0);
    heard.clear();
    // The loop body is empty because the condition does the work: it renders a block, and each
    // report is recorded on the way.
    while (again.renderNextBlock([&](double percent) {
        heard.push_back(percent);
        return true;
    }) > 0) {
    }
    EXPECT_DOUBLE_EQ(heard.back(), 100.0);
    EXPECT_EQ(again.remaining, 0);
}

}  // namespace
