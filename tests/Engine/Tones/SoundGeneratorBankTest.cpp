// The oscillator bank, heard through whole renders: which partials sound at
// which level (measured in the spectrum of the steady middle of a sound),
// the fundamental's trajectory (measured from zero crossings), and where the
// modulation noise is read.
#include "Analysis/SignalProcessingDouble.h"
#include "Tones/FractalNoise.h"
#include "Tones/SoundGeneratorBank.h"
#include "Tones/SoundGeneratorState.h"
#include "SoundGeneratorTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using SoundGeneratorTestSupport::sineTone;
using SoundGeneratorTestSupport::ToneOptions;
using SoundGeneratorTestSupport::twoPi;

// Every block of the sound, one after the other.
std::vector<float> renderSound(const ToneOptions& parameters, int32_t rate, unsigned seed = 0)
{
    SoundGeneratorState state;
    state.renderGeneratedSound(parameters, rate, seed);
    std::vector<float> sound;
    for (int32_t n; (n = state.renderNextBlock()) > 0;)
        sound.insert(sound.end(), state.output32.begin(), state.output32.begin() + n);
    return sound;
}

// Levels in dB of the unwindowed spectrum of samples [first, first + n):
// bin k is k x rate / n Hz.
std::vector<double> spectrumDb(const std::vector<float>& sound, size_t first, int n)
{
    SignalProcessing::RealFftDouble fft(n);
    std::vector<double> in(sound.begin() + static_cast<std::ptrdiff_t>(first),
                           sound.begin() + static_cast<std::ptrdiff_t>(first + n));
    std::vector<double> out(static_cast<size_t>(fft.getComplexDoubles()));
    fft.forward(in.data(), out.data());
    std::vector<double> db(static_cast<size_t>(n / 2 + 1));
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = 10.0 * std::log10(out[2 * k] * out[2 * k] + out[2 * k + 1] * out[2 * k + 1] + 1e-300);
    return db;
}

// One second of a 3 s sound, away from the fades, at 1 Hz per bin.
std::vector<double> steadySpectrum(const ToneOptions& parameters, int32_t rate)
{
    const std::vector<float> sound = renderSound(parameters, rate);
    EXPECT_EQ(sound.size(), 3u * rate);
    return spectrumDb(sound, static_cast<size_t>(rate), rate);
}

// The frequency of the sine around sample at: one period between the rising
// zero crossings on either side of it, interpolated linearly.
double frequencyAround(const std::vector<float>& x, size_t at, int32_t rate)
{
    auto crossing = [&x](size_t i) { return x[i - 1] < 0.0f && x[i] >= 0.0f; };
    auto exact = [&x](size_t i) { return static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]); };
    size_t before = at;
    while (before > 1 && !crossing(before))
        --before;
    size_t after = at + 1;
    while (after < x.size() && !crossing(after))
        ++after;
    if (before <= 1 || after >= x.size())
        return 0.0;
    return rate / (exact(after) - exact(before));
}

TEST(SoundGeneratorBankTest, DefaultSoundIsTwelveHarmonicsSixDecibelsApart)
{
    const ToneOptions defaults;
    const int32_t rate = 44100;
    const std::vector<float> sound = renderSound(defaults, rate);
    ASSERT_EQ(sound.size(), 132300u);

    const std::vector<double> db = spectrumDb(sound, 44100, 44100);
    const double top = db[110];
    std::vector<bool> partial(db.size(), false);
    for (int k = 1; k <= 12; ++k) {
        partial[static_cast<size_t>(110 * k)] = true;
        EXPECT_NEAR(db[static_cast<size_t>(110 * k)] - top, -6.0 * (k - 1), 0.05) << "partial " << k;
    }
    double loudestOther = -1e300;
    for (size_t k = 0; k < db.size(); ++k)
        if (!partial[k])
            loudestOther = std::max(loudestOther, db[k]);
    EXPECT_LE(loudestOther, top - 100.0);

    // The same as summing the twelve sines directly, fading in and out over
    // 250 ms and scaling the peak to 1.
    const int32_t L = 11025;
    const size_t N = sound.size();
    std::vector<double> direct(N);
    double peak = 0.0;
    for (size_t i = 0; i < N; ++i) {
        double sum = 0.0;
        for (int k = 1; k <= 12; ++k)
            sum += std::pow(10.0, -6.0 * (k - 1) / 20.0) * std::sin(twoPi * 110.0 * k * i / rate);
        auto ramp = [](size_t j) { return 0.5 + 0.5 * std::cos(twoPi * j / (2.0 * L - 1.0)); };
        if (i < static_cast<size_t>(L))
            sum *= ramp(L + i);
        if (i >= N - L)
            sum *= ramp(i - (N - L));
        direct[i] = sum;
        peak = std::max(peak, std::fabs(sum));
    }
    double worst = 0.0;
    for (size_t i = 0; i < N; ++i)
        worst = std::max(worst, std::fabs(sound[i] - direct[i] / peak));
    EXPECT_LE(worst, 1e-6);
}

TEST(SoundGeneratorBankTest, AmplitudeRulesDecideWhichPartialsSound)
{
    struct Case
    {
        const char* name;
        int32_t amplitudeType;
        double delta;
        int32_t partials;      // numHarmonics
        int32_t sounding;      // partials rendered, from the fundamental up
        int32_t loudest;       // 1-based
        double stepDb;         // level of each partial above the one before
    };
    const Case cases[] = {
        {"-12 dB per overtone over 30", ToneOptions::DbPerOvertone, -12.0, 30, 12, 1, -12.0},
        {"+8 dB per overtone over 40", ToneOptions::DbPerOvertone, 8.0, 40, 18, 18, 8.0},
        {"no change per overtone", ToneOptions::DbPerOvertone, 0.0, 5, 5, 1, 0.0},
        {"a fall steeper than the range keeps the fundamental", ToneOptions::DbPerOvertone, -400.0, 8, 1, 1, 0.0},
    };
    const int32_t rate = 44100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneOptions p = sineTone(100.0, c.partials);
        p.overtoneAmplitudeType = c.amplitudeType;
        p.harmonicAmplitudeDelta = c.delta;
        const std::vector<double> db = steadySpectrum(p, rate);
        const double loudest = db[static_cast<size_t>(100 * c.loudest)];
        for (int32_t k = 1; k <= c.partials + 2; ++k) {
            const double level = db[static_cast<size_t>(100 * k)] - loudest;
            // Far down, the float samples' rounding shows.
            const double expected = c.stepDb * (k - c.loudest);
            if (k <= c.sounding)
                EXPECT_NEAR(level, expected, expected > -100.0 ? 0.05 : 0.5) << "partial " << k;
            else
                EXPECT_LT(level, -150.0) << "partial " << k << " should be silent";
        }
    }
}

TEST(SoundGeneratorBankTest, SpacingAndTiltPlaceThePartials)
{
    struct Case
    {
        const char* name;
        int32_t spacingType;
        double factor;        // lacunarity or addFactor
        int32_t amplitudeType;
        double delta;
        std::vector<int> hz;  // partials from the fundamental up
        std::vector<double> db;  // their levels relative to the fundamental
    };
    const double tiltOf3 = -6.0 * std::log2(3.0);
    const Case cases[] = {
        {"harmonics, tilt -6 dB per octave", ToneOptions::HarmonicSeries, 0.0, ToneOptions::TiltPerOctave, -6.0,
         {200, 400, 600, 800}, {0.0, -6.0, tiltOf3, -12.0}},
        {"octaves, half intensity per octave", ToneOptions::Octaves, 0.0, ToneOptions::HalfPerOctave, 0.0,
         {200, 400, 800, 1600}, {0.0, -6.0206, -12.0412, -18.0618}},
        {"multiply by 1.5", ToneOptions::MultiplyBy, 1.5, ToneOptions::DbPerOvertone, -6.0, {200, 300, 450, 675},
         {0.0, -6.0, -12.0, -18.0}},
        {"fundamental factor 2.5", ToneOptions::FundamentalFactor, 2.5, ToneOptions::DbPerOvertone, -6.0,
         {200, 700, 1200, 1700}, {0.0, -6.0, -12.0, -18.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneOptions p = sineTone(200.0, 4);
        p.overtoneSpacingType = c.spacingType;
        p.lacunarity = c.factor;
        p.addFactor = c.factor;
        p.overtoneAmplitudeType = c.amplitudeType;
        p.harmonicAmplitudeDelta = c.delta;
        const std::vector<double> db = steadySpectrum(p, 44100);
        std::vector<bool> partial(db.size(), false);
        for (size_t k = 0; k < c.hz.size(); ++k) {
            partial[static_cast<size_t>(c.hz[k])] = true;
            EXPECT_NEAR(db[static_cast<size_t>(c.hz[k])] - db[200], c.db[k], 0.05) << c.hz[k] << " Hz";
        }
        double loudestOther = -1e300;
        for (size_t k = 0; k < db.size(); ++k)
            if (!partial[k])
                loudestOther = std::max(loudestOther, db[k]);
        EXPECT_LT(loudestOther, db[200] - 100.0);
    }
}

TEST(SoundGeneratorBankTest, PartialsAtOrAboveTheLimitAreSilent)
{
    // Up to 3000 Hz: the third partial lies exactly on the limit.
    ToneOptions p = sineTone(1000.0, 12);
    p.overtoneNumberType = ToneOptions::UpToFrequency;
    p.maxHarmonicFrequency = 3000;
    p.harmonicAmplitudeDelta = 0.0;
    const std::vector<double> db = steadySpectrum(p, 44100);
    EXPECT_NEAR(db[2000] - db[1000], 0.0, 0.05);
    EXPECT_LT(db[3000] - db[1000], -100.0);

    // Octaves of 100 Hz: 100 .. 12800 Hz sound, 25600 Hz and up never do.
    p = sineTone(100.0, 12);
    p.overtoneSpacingType = ToneOptions::Octaves;
    p.harmonicAmplitudeDelta = 0.0;
    const std::vector<double> octaves = steadySpectrum(p, 44100);
    for (int hz = 100; hz <= 12800; hz *= 2)
        EXPECT_NEAR(octaves[static_cast<size_t>(hz)] - octaves[100], 0.0, 0.05) << hz << " Hz";
    EXPECT_LT(*std::max_element(octaves.begin() + 12801, octaves.end()) - octaves[100], -100.0);
}

TEST(SoundGeneratorBankTest, FundamentalFollowsSweepsAndScales)
{
    const int32_t rate = 48000;
    for (const int32_t type :
         {static_cast<int32_t>(ToneOptions::LogSweep), static_cast<int32_t>(ToneOptions::LinearSweep)}) {
        SCOPED_TRACE(type);
        const bool linear = type == ToneOptions::LinearSweep;
        ToneOptions p = sineTone(220.0, 1);
        p.fundamentalTo = 880.0;
        p.fundamentalType = type;
        p.duration = 2.0;
        const std::vector<float> sound = renderSound(p, rate);
        ASSERT_EQ(sound.size(), 96000u);
        // 440 Hz half way on the logarithmic sweep, 550 Hz on the linear one.
        EXPECT_NEAR(frequencyAround(sound, 48000, rate), linear ? 550.0 : 440.0, 0.5);
        for (size_t at : {600u, 30000u, 95400u}) {
            const double t = at / 96000.0;
            EXPECT_NEAR(frequencyAround(sound, at, rate), linear ? 220.0 + 660.0 * t : 220.0 * std::pow(4.0, t), 0.5)
                << at;
        }
    }

    // A minor scale without transitions: A3 .. A4, the first and the last
    // note 19200 samples, the inner ones 9600.
    ToneOptions p = sineTone(220.0, 1);
    p.fundamentalTo = 440.0;
    p.fundamentalType = ToneOptions::MinorScale;
    p.transitionFraction = 0.0;
    p.duration = 2.0;
    const std::vector<float> sound = renderSound(p, rate);
    ASSERT_EQ(sound.size(), 96000u);
    const double cents[] = {0, 200, 300, 500, 700, 800, 1000, 1200};
    const size_t starts[] = {0, 19200, 28800, 38400, 48000, 57600, 67200, 76800, 96000};
    for (size_t note = 0; note < 8; ++note) {
        const double hz = 220.0 * std::pow(2.0, cents[note] / 1200.0);
        const size_t period = static_cast<size_t>(rate / hz) + 3;
        // One period inside each end of the note still has its pitch.
        for (size_t at : {starts[note] + period + (note == 0 ? 2 * period : 0), starts[note + 1] - period - 1})
            EXPECT_NEAR(frequencyAround(sound, at, rate), hz, 0.05) << "note " << note << " at " << at;
    }
}

TEST(SoundGeneratorBankTest, ResonancePathDecidesTheResonancesHeard)
{
    // Forty equal harmonics of 100 Hz through one resonance: the default
    // node enables it at 500 Hz, the path's only node moves it to 2000 Hz.
    ToneOptions p = sineTone(100.0, 40);
    p.harmonicAmplitudeDelta = 0.0;
    p.magnitudeType = ToneOptions::DontNormalize;
    p.applyFormantFilter = true;
    p.defaultNode.filters = {{true, 500.0, 50.0}};
    const std::vector<double> byDefault = steadySpectrum(p, 44100);
    FormantPathNode node;
    node.filters = {{true, 2000.0, 50.0}};
    p.nodes = {node};
    const std::vector<double> byPath = steadySpectrum(p, 44100);
    for (const std::vector<double>* db : {&byDefault, &byPath})
        for (double level : *db)
            ASSERT_TRUE(std::isfinite(level));
    EXPECT_GT(byDefault[500] - byDefault[2000], 20.0);
    EXPECT_GT(byPath[2000] - byPath[500], 20.0);
}

TEST(SoundGeneratorBankTest, VibratoStartsFromTheTrajectorysFrequency)
{
    ToneOptions p = sineTone(110.0, 2);
    p.useVibrato = true;
    p.vibratoFrequency = 6.5;
    p.vibratoAmplitude = 100.0;
    SoundGeneratorState state;
    state.renderGeneratedSound(p, 44100, 0);
    state.generator->renderPartial(3, 1);
    const double step = 6.5 * twoPi / 44100;
    const std::vector<double> expected = {110.0, 110.0 * std::exp2(100.0 * std::sin(step) / 1200.0),
                                          110.0 * std::exp2(100.0 * std::sin(2 * step) / 1200.0)};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(state.generator->frequencyBuffer[i], expected[i]) << i;
    // The second partial follows the first, vibrato and all.
    state.generator->renderPartial(3, 2);
    EXPECT_DOUBLE_EQ(state.generator->frequencyBuffer[2], 2 * expected[2]);
}

TEST(SoundGeneratorBankTest, TremoloScalesTheSumByItsDepthInCents)
{
    // Depth 12: 1200 cents either way, a factor from 1/2 to 2, at 5 Hz.
    ToneOptions p = sineTone(300.0, 3, 1.0);
    p.magnitudeType = ToneOptions::DontNormalize;
    const std::vector<float> plain = renderSound(p, 44100);
    p.useTremolo = true;
    p.tremoloFrequency = 5.0;
    p.tremoloAmplitude = 12.0;
    const std::vector<float> shaken = renderSound(p, 44100);
    ASSERT_EQ(plain.size(), shaken.size());
    double low = 1e9;
    double high = 0.0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (std::fabs(plain[i]) < 1e-3f)
            continue;
        const double factor = shaken[i] / plain[i];
        EXPECT_NEAR(factor, std::exp2(std::sin(twoPi * 5.0 * i / 44100)), 1e-4) << i;
        low = std::min(low, factor);
        high = std::max(high, factor);
    }
    EXPECT_NEAR(low, 0.5, 1e-3);
    EXPECT_NEAR(high, 2.0, 4e-3);
}

// Noise sources whose seeds are known: the same seed builds a reference.
class SeededNoise : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = setRandomSeedSource([this] { return nextSeed++; });
    }
    void TearDown() override { setRandomSeedSource(previous); }

    unsigned nextSeed = 1234;
    RandomSeedSource previous;
};

TEST_F(SeededNoise, FundamentalNoiseIsReadAtTheSampleOfTheSound)
{
    ToneOptions p = sineTone(200.0, 1);
    p.noiseParams[ToneOptions::FundamentalFrequencyNoise] = NoiseParam{true, 40.0, 5.0, 1, 2.0, -6.0};
    const int32_t rate = 44100;
    SoundGeneratorState state;
    state.renderGeneratedSound(p, rate, 0);
    FractalNoise::Parameters block{40.0, 60.0, 1, 2.0, -6.0};
    const FractalNoise reference(block, rate, 1234);

    // Partial 1 of the second block reads the noise from the block's first
    // sample of the sound on.
    state.remaining = state.totalSamples = 10 * rate;
    state.position = 5000;
    state.generator->renderPartial(100, 1);
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_DOUBLE_EQ(state.generator->frequencyBuffer[static_cast<size_t>(i)],
                         200.0 * std::exp2(reference.valueAt(5000 + i) / 1200.0))
            << i;
}

TEST_F(SeededNoise, AmplitudeNoiseIsReadAfterTheBlock)
{
    // The same sine with and without noise on its amplitude, unnormalised:
    // their ratio is the noise's factor, read one block further on.
    ToneOptions p = sineTone(200.0, 1);
    p.duration = 0.1;
    p.magnitudeType = ToneOptions::DontNormalize;
    const int32_t rate = 44100;
    const std::vector<float> plain = renderSound(p, rate);
    p.noiseParams[ToneOptions::FundamentalAmplitudeNoise] = NoiseParam{true, 30.0, 4.0, 1, 2.0, -6.0};
    const std::vector<float> noisy = renderSound(p, rate);
    FractalNoise::Parameters block{30.0, 48.0, 1, 2.0, -6.0};
    const FractalNoise reference(block, rate, 1234);
    const int32_t count = static_cast<int32_t>(plain.size());
    ASSERT_EQ(count, 4410);
    for (int32_t i = 100; i < count; i += 97) {
        if (std::fabs(plain[static_cast<size_t>(i)]) < 1e-3f)
            continue;
        EXPECT_NEAR(noisy[static_cast<size_t>(i)] / plain[static_cast<size_t>(i)],
                    std::exp2(reference.valueAt(count + i) / 1200.0), 1e-4)
            << i;
    }
}

TEST(SoundGeneratorBankTest, CoherentNoiseWaveformReadsTheGradientAtEachPhase)
{
    ToneOptions p = sineTone(1000.0, 2);
    p.waveformType = ToneOptions::CoherentNoise;
    p.harmonicAmplitudeDelta = 0.0;
    p.magnitudeType = ToneOptions::DontNormalize;
    p.duration = 1.0;
    const int32_t rate = 44100;
    const std::vector<float> sound = renderSound(p, rate, 99);
    const FractalNoise source = FractalNoise::waveformSource(99);
    ASSERT_EQ(sound.size(), 44100u);
    double worst = 0.0;
    // After the fade-in: 2 lattice units per Hz and second, modulo 65536.
    for (size_t i = 11025; i < 22050; ++i) {
        const double x1 = std::fmod(2.0 * 1000.0 * i / rate, 65536.0);
        const double x2 = std::fmod(2.0 * 2000.0 * i / rate, 65536.0);
        worst = std::max(worst, std::fabs(sound[i] - (source.gradientNoise(x1) + source.gradientNoise(x2))));
    }
    EXPECT_LT(worst, 1e-6);
}

}  // namespace
