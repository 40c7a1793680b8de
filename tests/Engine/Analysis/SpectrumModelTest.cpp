#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/PitchFilter.h"
#include "Analysis/SpectrumModel.h"
#include "Audio/DataSources.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kSpectrumRate = 44100;
constexpr int32_t kWindow = 2048;
constexpr int32_t kBins = 1024;

class SpectrumMemorySource : public WaveViewModelDataSource
{
public:
    explicit SpectrumMemorySource(std::vector<float> values) : samples(std::move(values)) {}

    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size()); }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return kSpectrumRate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t frame = static_cast<int64_t>(start) + i;
            out[i] = frame >= 0 && frame < getNumFrames() ? samples[static_cast<size_t>(frame)] : 0.0f;
        }
    }

    std::vector<float> samples;
};

// Gives up after a number of questions, until told otherwise.
class CountdownStop : public SpectrumStopChecker
{
public:
    bool isStopRequested() override { return armed && --left < 0; }
    bool armed = false;
    int left = 0;
};

std::vector<float> spectrumSine(double hz, double seconds, double amplitude = 0.5)
{
    const int32_t n = static_cast<int32_t>(seconds * kSpectrumRate);
    std::vector<float> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / kSpectrumRate));
    return out;
}

// A tone whose pitch and level wander, over a little noise: no two blocks
// have the same spectrum, so a block taken from the wrong frames, counted
// twice or left out changes the average.
std::vector<float> wandering(double seconds)
{
    const int32_t n = static_cast<int32_t>(seconds * kSpectrumRate);
    std::vector<float> out(static_cast<size_t>(n));
    uint32_t noise = 777u;
    double phase = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSpectrumRate;
        phase += 2.0 * M_PI * (300.0 + 200.0 * std::sin(2.0 * M_PI * 0.7 * t)) / kSpectrumRate;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
        const double level = 0.05 + 0.45 * (0.5 + 0.5 * std::sin(2.0 * M_PI * 0.3 * t));
        out[static_cast<size_t>(i)] = static_cast<float>(level * std::sin(phase) + hiss);
    }
    return out;
}

void initAnalyzer(FrequencyAnalyzer& analyzer)
{
    analyzer.init(kSpectrumRate, kWindow, kWindow, FrequencyAnalyzer::Hann, -60.0);
}

// 10 log10 of the mean block power over blocks [first, last], block i
// being the frames [i hop - W, i hop).
std::vector<double> meanPowerDb(FrequencyAnalyzer& analyzer, const std::vector<float>& sound, int32_t hop,
                                int32_t first, int32_t last)
{
    std::vector<double> sum(kBins, 0.0);
    std::vector<float> block(kWindow), power(kBins);
    SpectrumMemorySource source(sound);
    for (int32_t i = first; i <= last; ++i) {
        source.readFloatFrames(block.data(), i * hop - kWindow, kWindow, true, false);
        analyzer.computePowerSpectrum(block.data(), power.data());
        for (int k = 0; k < kBins; ++k)
            sum[static_cast<size_t>(k)] += power[static_cast<size_t>(k)];
    }
    for (double& v : sum)
        v /= (last - first + 1);
    analyzer.powerToDb(sum.data());
    return sum;
}

std::vector<float> blockDb(FrequencyAnalyzer& analyzer, std::vector<float> block)
{
    std::vector<float> out(kBins);
    analyzer.computeSpectrumDb(block.data(), out.data());
    return out;
}

template <typename A, typename B>
void expectSpectraNear(const A& got, const B& want, double tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_NEAR(got[k], want[k], tolerance) << "bin " << k;
}

struct CalculatorRig
{
    explicit CalculatorRig(std::vector<float> sound, bool normalize = false) : source(std::move(sound))
    {
        initAnalyzer(analyzer);
        calculator.setup(&source, &analyzer, nullptr, kWindow, normalize, &output);
    }
    int32_t total() const { return static_cast<int32_t>(source.samples.size()); }
    SpectrumMemorySource source;
    FrequencyAnalyzer analyzer;
    std::vector<float> output;
    SpectrumCalculator calculator;
};

}  // namespace

// The averaged spectrum is 10 log10 of the mean block power (plus the
// calibration), over exactly the blocks that lie wholly inside the range
// and the sound.
TEST(SpectrumModel, AverageIsTheDecibelsOfTheMeanPower)
{
    CalculatorRig rig(wandering(3.0));
    const int32_t hop = rig.calculator.getHop();
    ASSERT_EQ(hop, kWindow / 2);
    struct Case
    {
        FrameRange range;
        int32_t first;   // blocks wholly inside
        int32_t last;
    };
    const Case cases[] = {
        {{0, 20 * 1024}, 2, 20},
        {{5000, 40000}, 7, 39},                 // ends inside blocks
        {{-3000, 8 * 1024 + 10}, 1, 8},         // a start before the sound
        {{100000, 200000}, 100, 129},           // the end beyond the sound (132300 frames)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toString().toStdString());
        rig.calculator.computeRange(c.range, rig.total(), false);
        EXPECT_TRUE(rig.calculator.isValid());
        EXPECT_EQ(rig.calculator.getAccumulator().getBlockCount(), c.last - c.first + 1);
        expectSpectraNear(rig.output, meanPowerDb(rig.analyzer, rig.source.samples, hop, c.first, c.last), 2e-3);
    }

    // Not the mean of the dB values: a loud and a quiet half (20 dB apart)
    // average 3 dB below the loud one, not 10.
    std::vector<float> halves = spectrumSine(1000.0, 1.0, 0.5);
    const std::vector<float> quiet = spectrumSine(1000.0, 1.0, 0.05);
    halves.resize(static_cast<size_t>(40 * 1024));
    for (size_t i = 20 * 1024; i < halves.size(); ++i)
        halves[i] = quiet[i];
    CalculatorRig split(halves);
    // Blocks 3..20 are loud, 22..40 quiet; block 21 straddles the change.
    split.calculator.computeRange(FrameRange(1024, 20 * 1024), split.total(), false);
    const float loudPeak = *std::max_element(split.output.begin(), split.output.end());
    split.calculator.computeRange(FrameRange(22 * 1024 - kWindow, 40 * 1024), split.total(), false);
    const float quietPeak = *std::max_element(split.output.begin(), split.output.end());
    EXPECT_NEAR(loudPeak - quietPeak, 20.0, 0.1);
    std::vector<float> mixed(kBins);
    SpectrumCalculator both;
    both.setup(&split.source, &split.analyzer, nullptr, kWindow, false, &mixed);
    both.computeRange(FrameRange(1024, 40 * 1024), split.total(), false);
    const float mixedPeak = *std::max_element(mixed.begin(), mixed.end());
    // Blocks 3..40: 18 loud, 19 quiet (a hundredth of the power) and one
    // half and half (the amplitudes add: 0.55^2 of the power).
    EXPECT_NEAR(loudPeak - mixedPeak, 10.0 * std::log10(38.0 / (18.0 + 19.0 * 0.01 + 0.3025)), 0.25);
    EXPECT_LT(loudPeak - mixedPeak, 3.5);
}

// Moving the range by k blocks removes k and adds k block spectra and gives
// what a fresh average of the new range gives; a jump to a disjoint range,
// or one that would remove as many blocks as the new range holds, builds
// the sum anew.
TEST(SpectrumModel, MovingTheRangeCostsOnlyTheBlocksThatLeaveAndCome)
{
    CalculatorRig rig(wandering(4.0));
    CalculatorRig fresh(wandering(4.0));
    const int32_t h = rig.calculator.getHop();
    const LtasAccumulator& sums = rig.calculator.getAccumulator();
    FrameRange range(10 * h, 60 * h);   // blocks 12..60
    rig.calculator.computeRangeIncremental(range, rig.total());
    ASSERT_EQ(sums.getBlockCount(), 49);

    struct Move
    {
        int32_t startBlocks;
        int32_t endBlocks;
        int64_t added;
        int64_t removed;
    };
    const Move moves[] = {
        {1, 1, 1, 1},       // one block to the right
        {-1, -1, 1, 1},     // and back
        {5, 5, 5, 5},
        {0, 3, 3, 0},       // the end grows
        {4, 0, 0, 4},       // the start moves in
        {100, 100, 48, 0},  // a jump: nothing in common, built anew
        {20, -20, 8, 0},    // removes 40 blocks to keep 8: built anew
    };
    for (const Move& m : moves) {
        range = FrameRange(range.start + m.startBlocks * h, range.end + m.endBlocks * h);
        SCOPED_TRACE(range.toString().toStdString());
        const int64_t added = sums.getBlocksAdded();
        const int64_t removed = sums.getBlocksRemoved();
        rig.calculator.computeRangeIncremental(range, rig.total());
        EXPECT_TRUE(rig.calculator.isValid());
        EXPECT_EQ(sums.getBlocksAdded() - added, m.added);
        EXPECT_EQ(sums.getBlocksRemoved() - removed, m.removed);
        fresh.calculator.computeRange(range, fresh.total(), false);
        EXPECT_EQ(sums.getBlockCount(), fresh.calculator.getAccumulator().getBlockCount());
        expectSpectraNear(rig.output, fresh.output, 1e-3);
    }

    // The same range again costs nothing and still fills a new output.
    std::vector<float> other;
    rig.calculator.setOutput(&other);
    const int64_t added = sums.getBlocksAdded();
    rig.calculator.computeRangeIncremental(range, rig.total());
    EXPECT_EQ(sums.getBlocksAdded(), added);
    expectSpectraNear(other, fresh.output, 1e-3);
}

// With normalisation the strongest bin reads 0 dB, live and averaged;
// a spectrum wholly at or below -150 dB is left as it is.
TEST(SpectrumModel, NormalisedPeakReadsZeroUnlessEverythingIsBelowTheFloor)
{
    struct Case
    {
        const char* name;
        double amplitude;
        bool averaged;
    };
    const Case cases[] = {
        {"tone, live", 0.3, false},
        {"tone, averaged", 0.3, true},
        {"silence, live", 0.0, false},
        {"silence, averaged", 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalculatorRig plain(spectrumSine(700.0, 1.0, c.amplitude), false);
        CalculatorRig normalized(spectrumSine(700.0, 1.0, c.amplitude), true);
        for (CalculatorRig* rig : {&plain, &normalized}) {
            if (c.averaged)
                rig->calculator.computeRange(FrameRange(0, 30000), rig->total(), false);
            else
                rig->calculator.computeBlock(20000, rig->total());
            ASSERT_TRUE(rig->calculator.isValid());
        }
        const float plainPeak = *std::max_element(plain.output.begin(), plain.output.end());
        const float peak = *std::max_element(normalized.output.begin(), normalized.output.end());
        if (c.amplitude > 0.0) {
            EXPECT_EQ(peak, 0.0f);
            // Every bin moves by the same amount.
            for (size_t k = 0; k < plain.output.size(); k += 97)
                EXPECT_NEAR(normalized.output[k], plain.output[k] - plainPeak, 1e-3) << k;
        } else {
            EXPECT_LE(plainPeak, -150.0f);
            expectSpectraNear(normalized.output, plain.output, 0.0);
        }
    }
}

// The live spectrum is the block ending at the frame; past the end of the
// sound the frames after it count as zeros (even where the source has
// more); with nothing to read the output keeps its values and no result is
// claimed; a range shorter than a block is the live spectrum at its end.
TEST(SpectrumModel, LiveSpectrumEdges)
{
    CalculatorRig rig(wandering(1.0));
    const std::vector<float>& sound = rig.source.samples;
    auto blockEndingAt = [&](int32_t end, int32_t total) {
        std::vector<float> block(kWindow, 0.0f);
        for (int32_t i = 0; i < kWindow; ++i) {
            const int32_t f = end - kWindow + i;
            if (f >= 0 && f < total)
                block[static_cast<size_t>(i)] = sound[static_cast<size_t>(f)];
        }
        return blockDb(rig.analyzer, block);
    };

    struct Case
    {
        int32_t end;
        int32_t total;
    };
    const Case cases[] = {{30000, 44100}, {1000, 44100}, {21000, 20000}, {20000 + kWindow - 1, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << c.end << " total " << c.total);
        rig.calculator.computeBlock(c.end, c.total);
        EXPECT_TRUE(rig.calculator.isValid());
        expectSpectraNear(rig.output, blockEndingAt(c.end, c.total), 1e-4);
    }

    // A range shorter than a block: the block ending at its end.
    rig.calculator.computeRange(FrameRange(9000, 10000), 44100, false);
    EXPECT_TRUE(rig.calculator.isValid());
    expectSpectraNear(rig.output, blockEndingAt(10000, 44100), 1e-4);

    const std::vector<float> before = rig.output;
    const Case nothing[] = {{20000 + kWindow, 20000}, {0, 0}, {500, 0}};
    for (const Case& c : nothing) {
        rig.calculator.computeBlock(c.end, c.total);
        EXPECT_FALSE(rig.calculator.isValid());
        EXPECT_FALSE(rig.calculator.wroteOutput());
        EXPECT_EQ(rig.output, before);
    }
    // An empty range clears the average.
    rig.calculator.computeRange(FrameRange(50000, 60000), 44100, false);
    EXPECT_FALSE(rig.calculator.isValid());
    EXPECT_TRUE(std::all_of(rig.output.begin(), rig.output.end(), [](float v) { return v == 0.0f; }));
}

// A stop request in the middle of a long average leaves no result, and the
// next request builds the sum anew instead of trusting a half-done one.
TEST(SpectrumModel, AStoppedAverageIsRebuiltNextTime)
{
    CalculatorRig rig(wandering(3.0));
    CalculatorRig fresh(wandering(3.0));
    CountdownStop stop;
    rig.calculator.setStopChecker(&stop);
    const int32_t h = rig.calculator.getHop();

    rig.calculator.computeRangeIncremental(FrameRange(0, 40 * h), rig.total());
    ASSERT_TRUE(rig.calculator.isValid());
    // Moved by 10 blocks; the stop comes after 13 of the 20 block spectra.
    stop.armed = true;
    stop.left = 13;
    const FrameRange moved(10 * h, 50 * h);
    rig.calculator.computeRangeIncremental(moved, rig.total());
    EXPECT_FALSE(rig.calculator.isValid());

    stop.armed = false;
    rig.calculator.computeRangeIncremental(moved, rig.total());
    ASSERT_TRUE(rig.calculator.isValid());
    fresh.calculator.computeRange(moved, fresh.total(), false);
    EXPECT_EQ(rig.calculator.getAccumulator().getBlockCount(), fresh.calculator.getAccumulator().getBlockCount());
    expectSpectraNear(rig.output, fresh.output, 1e-3);
}

// The model: set-up figures, the hand-over of results with their
// statistics, and the pitch of a block or the mean pitch over a range.
TEST(SpectrumModel, ModelPublishesResultsWithStatisticsAndPitch)
{
    SpectrumMemorySource source(spectrumSine(220.0, 3.0));
    FrequencyAnalyzer analyzer;
    initAnalyzer(analyzer);
    Tessavo::NsdfPitchFilter filter;
    filter.configure(44.0, kSpectrumRate, 0.85, 0);
    ASSERT_EQ(filter.getWindowSize(), 1024);
    const int32_t total = source.getNumFrames();

    SpectrumModel model;
    model.setup(&source, &analyzer, &filter, false, 0.5, 0.2, 60.0);
    EXPECT_EQ(model.getAveragingFrames(), 22050);
    EXPECT_EQ(model.getPrimary().getHop(), 735);
    EXPECT_TRUE(model.getPitchAverager().isEnabled());
    EXPECT_EQ(model.getPitchAverager().getHop(), 735);
    EXPECT_EQ(model.getPitchAverager().getLengthFrames(), 8820);

    model.computeSpectrum(40000, total, false);
    model.publish();
    const SpectrumSlot& live = model.takeFront();
    ASSERT_EQ(live.values.size(), size_t(kBins));
    EXPECT_NEAR(live.pitch, 220.0, 0.5);
    const auto peak = std::max_element(live.values.begin(), live.values.end());
    EXPECT_EQ(live.maximumIndex, peak - live.values.begin());
    EXPECT_EQ(live.maximum, *peak);
    EXPECT_EQ(live.minimum, *std::min_element(live.values.begin(), live.values.end()));
    EXPECT_NEAR(analyzer.getBinFrequency(live.maximumIndex), 220.0, analyzer.getBinWidth());

    const int64_t estimated = model.getPitchAverager().getBlocksEstimated();
    model.computeSpectrum(60000, total, true);
    model.publish();
    const int64_t firstCost = model.getPitchAverager().getBlocksEstimated() - estimated;
    EXPECT_GE(firstCost, 8);
    EXPECT_NEAR(model.takeFront().pitch, 220.0, 0.5);
    // One hop later: one block leaves the pitch average, one comes.
    model.computeSpectrum(60000 + 735, total, true);
    model.publish();
    EXPECT_EQ(model.getPitchAverager().getBlocksEstimated() - estimated - firstCost, 2);
    const SpectrumSlot& averaged = model.takeFront();
    EXPECT_NEAR(averaged.pitch, 220.0, 0.5);

    // An LTAS job's set-up: half-block hop, no pitch.
    SpectrumModel job;
    job.setup(&source, &analyzer, nullptr, true, 0.0, 0.0, 0.0);
    EXPECT_EQ(job.getAveragingFrames(), kWindow);
    EXPECT_EQ(job.getPrimary().getHop(), kWindow / 2);
    EXPECT_FALSE(job.getPitchAverager().isEnabled());
    job.computeLtasIncremental(FrameRange(0, 100000), total);
    job.publish();
    const SpectrumSlot& ltas = job.takeFront();
    EXPECT_EQ(ltas.maximum, 0.0f);
    EXPECT_EQ(ltas.pitch, 0.0);
}

// The three result slots: a result not yet taken is replaced by a newer
// one; taking twice without a publish keeps the same slot; when nothing can
// be computed the previous result is handed on again, not an older one.
TEST(SpectrumModel, ResultSlotsHandOverTheNewestResult)
{
    SpectrumMemorySource source(wandering(2.0));
    FrequencyAnalyzer analyzer;
    initAnalyzer(analyzer);
    SpectrumModel model;
    model.setup(&source, &analyzer, nullptr, false, 0.1, 0.0, 60.0);
    const int32_t total = source.getNumFrames();

    std::vector<std::vector<float>> results;
    for (int32_t frame : {10000, 30000, 50000}) {
        model.computeSpectrum(frame, total, false);
        model.publish();
        results.push_back(model.takeFront().values);
    }
    EXPECT_NE(results[0], results[1]);

    model.computeSpectrum(60000, total, false);
    model.publish();
    model.computeSpectrum(70000, total, false);
    model.publish();
    const std::vector<float> newest = model.takeFront().values;
    SpectrumMemorySource copy(source.samples);
    SpectrumCalculator reference;
    std::vector<float> want;
    reference.setup(&copy, &analyzer, nullptr, kWindow, false, &want);
    reference.computeBlock(70000, total);
    expectSpectraNear(newest, want, 0.0);
    EXPECT_EQ(model.takeFront().values, newest);
    EXPECT_EQ(&model.readerSlot().values, &model.takeFront().values);

    // Nothing to read (a frame far beyond the end): the last result again.
    model.computeSpectrum(total + 10 * kWindow, total, false);
    EXPECT_FALSE(model.getPrimary().isValid());
    model.publish();
    EXPECT_EQ(model.takeFront().values, newest);

    // Averaged twice at the same place: the second result equals the first.
    model.computeSpectrum(40000, total, true);
    model.publish();
    const std::vector<float> first = model.takeFront().values;
    model.computeSpectrum(40000, total, true);
    model.publish();
    EXPECT_EQ(model.takeFront().values, first);

    // Resampled on the axis of the view.
    FrequencyViewSettings settings;
    settings.pixelCount = 200;
    settings.binCount = kBins;
    settings.rate = kSpectrumRate;
    settings.axis.setScaleMode(LinLogConverter::Linear, false);
    settings.axis.setRange(0.0, 22050.0, false);
    settings.axis.setPixelExtent(200);
    model.setAxisSettings(settings);
    SpectrumSlot& slot = model.readerSlot();
    EXPECT_EQ(slot.resampledValid, 0);
    slot.resample(model.getResampler());
    EXPECT_EQ(slot.resampledValid, 1);
    EXPECT_EQ(static_cast<int>(slot.resampled.size()), model.getResampler().getOutputSize());
    EXPECT_NEAR(*std::max_element(slot.resampled.begin(), slot.resampled.end()), slot.maximum, 0.5);
}

// Sources: a secondary stream gets a calculator of its own; taking it away
// deletes it; switching sources forgets the sums.
TEST(SpectrumModel, DataSourcesSwitchUnderTheAnalyserLock)
{
    SpectrumMemorySource filtered(spectrumSine(500.0, 2.0));
    SpectrumMemorySource plain(wandering(2.0));
    FrequencyAnalyzer analyzer;
    initAnalyzer(analyzer);
    SpectrumModel model;
    model.setup(&plain, &analyzer, nullptr, false, 0.2, 0.0, 60.0);
    model.computeSpectrum(30000, plain.getNumFrames(), true);
    ASSERT_TRUE(model.getPrimary().isValid());

    model.setDataSources(&filtered, &plain);
    EXPECT_FALSE(model.getPrimary().isValid());
    EXPECT_EQ(model.getPrimary().getAccumulator().getBlockCount(), 0);
    EXPECT_EQ(model.getPrimary().getSource(), &filtered);
    ASSERT_NE(model.getSecondary(), nullptr);
    EXPECT_EQ(model.getSecondary()->getSource(), &plain);
    EXPECT_EQ(model.getSecondary()->getOutput(), nullptr);
    EXPECT_EQ(model.getSecondary()->getBlockLength(), kWindow);

    model.computeSpectrum(30000, filtered.getNumFrames(), false);
    model.publish();
    EXPECT_NEAR(analyzer.getBinFrequency(model.takeFront().maximumIndex), 500.0, analyzer.getBinWidth());

    model.setDataSources(&plain, nullptr);
    EXPECT_EQ(model.getSecondary(), nullptr);
    EXPECT_EQ(model.getPrimary().getSource(), &plain);
}
