/*
 * Checks the analysis that turns a block of EGG samples into one history column of four figures,
 * and the proxy that reads such samples from a wave source. The proxy is tested against a
 * recording source that notes the arguments it receives. The analyser is given synthetic blocks of
 * exactly the length it reports after init(), and its column is compared with what the short-term
 * model finds for the same samples and settings. Blocks that yield no cycle, and an analyser that
 * was never initialised, must give zeros.
 */
#include "Analysis/EggHistoryAnalyzer.h"
#include "Analysis/FrequencyResampler.h"
#include "Options/AnalyzerData.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using Options::AnalyzerData;

namespace {

constexpr double historyPi = 3.14159265358979323846;
constexpr int historyRate = 44100;
constexpr int historyPeriod = 300;   // 147 Hz

// Records what the proxy asks of the store.
class HistoryRecordingSource : public WaveViewModelDataSource
{
public:
    // The queries return values that differ from one another, so a proxy that forwarded one to the
    // wrong method would be noticed.
    int32_t getNumFrames() override { return 1234; }
    int32_t mapFramePosition(int32_t frame) override { return frame + 7; }
    int32_t getNumChannels() override { return 2; }
    int32_t getChannelSelection() override { return 3; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override
    {
        lastStart = start;
        lastCount = count;
        lastSingle = singleChannel;
        lastEgg = eggChannel;
        // Only the first float is written, whatever count says, which is enough to show that the
        // caller's own buffer reaches the store.
        out[0] = 0.25f;
        ++reads;
    }
    int32_t getSampleRate() override { return 48000; }

    // The starting values differ from what the test expects after its first read, so a call that
    // never arrived cannot pass for a forwarded one.
    int32_t lastStart = -1;
    int32_t lastCount = -1;
    bool lastSingle = false;
    bool lastEgg = false;
    int reads = 0;
};

// A glottal-like cycle with a contact fraction of 0.5: a quick rise and a
// slower fall, zero in the open phase, without its mean.
std::vector<float> eggBlock(int length)
{
    // The block starts at the beginning of a cycle. Its length need not be a multiple of 300: 2048
    // samples hold six full cycles and part of a seventh.
    std::vector<float> samples(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Dividing by 0.5 makes t run from 0 to 2 over a period, with contact while t is below 1.
        // Sample 75 gives t = 0.5, and from sample 150 on the value stays at the open level.
        const double t = static_cast<double>(i % historyPeriod) / historyPeriod / 0.5;
        double v = 0.0;
        if (t < 0.15)
            v = 0.5 - 0.5 * std::cos(historyPi * t / 0.15);
        else if (t < 1.0)
            v = 0.5 + 0.5 * std::cos(historyPi * (t - 0.15) / 0.85);
        // Rise and fall each average 0.5, and together they fill half the period, so the mean over
        // a whole cycle is 0.25.
        samples[size_t(i)] = static_cast<float>(v - 0.25);
    }
    return samples;
}

// The analyser and the reference model must both be initialised with these settings, otherwise
// their figures could not be expected to agree.
AnalyzerData historySettings()
{
    AnalyzerData data;
    data.lowestFrequency = 50.0;
    data.useHighPassFilterBeforePitch = false;
    data.eggOptions.criterionLevel = 0.35;
    data.eggOptions.cqMethod = 0;
    return data;
}

}  // namespace

TEST(EggHistoryAnalyzerTest, TheProxyForwardsEveryQueryAndAlwaysAsksForTheEggChannel)
{
    HistoryRecordingSource store;
    EggFileManagerProxy proxy(&store);
    EXPECT_EQ(proxy.getNumFrames(), 1234);
    EXPECT_EQ(proxy.mapFramePosition(10), 17);
    EXPECT_EQ(proxy.getNumChannels(), 2);
    EXPECT_EQ(proxy.getChannelSelection(), 3);
    EXPECT_EQ(proxy.getSampleRate(), 48000);

    struct Case
    {
        bool single;
        bool other;
    };
    // All four flag combinations are tried, because the store must see the EGG flag set even where
    // the caller passes false, while the single-channel flag must come through unchanged.
    const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "single " << c.single << " other " << c.other);
        // Two floats leave room for one frame of both channels when single is false.
        float out[2] = {0.0f, 0.0f};
        proxy.readFloatFrames(out, 40, 1, c.single, c.other);
        EXPECT_EQ(store.lastStart, 40);
        EXPECT_EQ(store.lastCount, 1);
        EXPECT_EQ(store.lastSingle, c.single);
        EXPECT_TRUE(store.lastEgg);
        EXPECT_EQ(out[0], 0.25f);
    }
    // One store read for each of the four calls: the proxy neither splits nor repeats a request.
    EXPECT_EQ(store.reads, 4);
}

TEST(EggHistoryAnalyzerTest, AColumnHoldsTheFundamentalAndTheContactFiguresOfTheBlock)
{
    EggHistoryAnalyzer analyzer;
    EXPECT_EQ(analyzer.getBlockLength(), 0);
    analyzer.init(historyRate, historySettings());
    const int32_t n = analyzer.getBlockLength();
    // 2 * 44100 / 50 is 1764 samples, and the next power of two is 2048.
    ASSERT_EQ(n, 2048);   // two periods of 50 Hz, up to a power of two

    const std::vector<float> samples = eggBlock(n);
    // No expected figure is -7, so a slot the analyser failed to write would show up in the
    // comparisons below.
    float column[EggHistoryAnalyzer::valueCount] = {-7.0f, -7.0f, -7.0f, -7.0f};
    FrequencyAxisResampler unused;
    analyzer.analyzeRange(samples.data(), column, unused);

    // The same figures as the short-term model finds for that block.
    ShortTermWaveViewModelBase reference;
    // The order matters: init() comes first, then the samples are handed over, and analyze() works
    // on them. The getters are read only once it has reported success.
    reference.init(historyRate, historySettings());
    reference.setSamples(samples.data());
    ASSERT_TRUE(reference.analyze());
    EXPECT_NEAR(column[0], static_cast<double>(historyRate) / historyPeriod, 1.0);
    EXPECT_FLOAT_EQ(column[0], static_cast<float>(reference.getPitch().frequency));
    EXPECT_FLOAT_EQ(column[1], reference.getContactQuotient());
    EXPECT_FLOAT_EQ(column[2], reference.getClosingPhaseWrapped());
    EXPECT_FLOAT_EQ(column[3], reference.getOpeningPhase());
    // Agreement with the reference alone would also hold if both gave zero; these bounds demand a
    // plausible quotient for the half-period contact.
    EXPECT_GT(column[1], 0.2f);
    EXPECT_LT(column[1], 0.6f);
}

TEST(EggHistoryAnalyzerTest, ABlockWithoutAMeasurableCycleGivesFourZeros)
{
    EggHistoryAnalyzer analyzer;
    analyzer.init(historyRate, historySettings());
    const int32_t n = analyzer.getBlockLength();

    struct Case
    {
        const char* name;
        std::vector<float> samples;
    };
    const Case cases[] = {
        {"silence", std::vector<float>(size_t(n), 0.0f)},
        {"a faint hiss far below the pitch gate", std::vector<float>(size_t(n), 0.0f)},
    };
    std::vector<float>& hiss = const_cast<std::vector<float>&>(cases[1].samples);
    // The values run from -50 to 50 times 1e-8, so at most 5e-7 in size. The pattern repeats every
    // 101 samples, so it is the tiny level and not a lack of periodicity that marks this block as
    // unvoiced.
    for (int32_t i = 0; i < n; ++i)
        hiss[size_t(i)] = (i * 7919 % 101 - 50) * 1e-8f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EggHistoryValues values;
        // Starting from 9 shows that the zeros are written by the call and not merely left over.
        values.fundamental = values.contactQuotient = values.closingPhase = values.openingPhase = 9.0f;
        analyzer.analyzeRange(c.samples.data(), values);
        EXPECT_EQ(values.fundamental, 0.0f);
        EXPECT_EQ(values.contactQuotient, 0.0f);
        EXPECT_EQ(values.closingPhase, 0.0f);
        EXPECT_EQ(values.openingPhase, 0.0f);
    }

    // Before init there is no block to analyse: zeros too, nothing read.
    EggHistoryAnalyzer fresh;
    float column[EggHistoryAnalyzer::valueCount] = {5.0f, 5.0f, 5.0f, 5.0f};
    FrequencyAxisResampler unused;
    fresh.analyzeRange(cases[0].samples.data(), column, unused);
    for (float v : column)
        EXPECT_EQ(v, 0.0f);
}
