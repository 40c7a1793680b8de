#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/PitchFilter.h"
#include "Analysis/SpectrogramModel.h"
#include "Audio/DataSources.h"
#include "Analysis/FreqViewModelInput.h"
#include "Options/AnalyzerData.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;

class CountingMemorySource : public WaveViewModelDataSource
{
public:
    explicit CountingMemorySource(std::vector<float> values) : samples(std::move(values)) {}

    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size()); }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return kRate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        ++reads;
        for (int32_t i = 0; i < count; ++i) {
            const int64_t frame = static_cast<int64_t>(start) + i;
            out[i] = frame >= 0 && frame < getNumFrames() ? samples[static_cast<size_t>(frame)] : 0.0f;
        }
    }

    std::vector<float> samples;
    int reads = 0;
};

// The real analyser, counting the columns it is asked for.
class CountingAnalyzer : public FrequencyAnalyzer
{
public:
    void analyzeRange(const float* input, float* output, FrequencyAxisResampler& resampler) override
    {
        ++columns;
        FrequencyAnalyzer::analyzeRange(input, output, resampler);
    }
    int columns = 0;
};

std::vector<float> spectrogramSine(double hz, double seconds)
{
    const int32_t n = static_cast<int32_t>(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * i / kRate));
    return out;
}

// A rising tone with a little noise: every stretch of the sound has a
// spectrum of its own, so a column built from the wrong frames shows.
std::vector<float> spectrogramChirp(double seconds)
{
    const int32_t n = static_cast<int32_t>(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(n));
    uint32_t noise = 12345u;
    for (int32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.01;
        out[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * (200.0 * t + 150.0 * t * t)) + hiss);
    }
    return out;
}

LinLogConverter makeFreqAxis(bool logarithmic, double low, double high, int pixels)
{
    LinLogConverter axis;
    axis.setScaleMode(logarithmic ? LinLogConverter::Logarithmic : LinLogConverter::Linear, false);
    axis.setRange(low, high, false);
    axis.setPixelExtent(pixels);
    return axis;
}

FrequencyViewSettings makeSettings(const LinLogConverter& axis, int32_t columns, int32_t pixels, int32_t bins)
{
    FrequencyViewSettings settings;
    settings.columnCapacity = columns;
    settings.pixelCount = pixels;
    settings.binCount = bins;
    settings.rate = kRate;
    settings.axis = axis;
    return settings;
}

// A time-range model as the session leaves it after a new file: visible
// columns [start, start + width), everything pending.
FreqViewModelInput makeInput(int32_t width, int32_t hop, int32_t totalFrames, int32_t start = 0)
{
    FreqViewModelInput input;
    input.width = width;
    input.columnCount = width;
    input.windowSize = 2048;
    input.binCount = 1024;
    input.hopSize = hop;
    input.totalFrames = totalFrames;
    input.fileColumns = FrameRange(0, totalFrames / hop);
    input.requestedColumns = FrameRange(start, start + width);
    input.visibleColumns = input.requestedColumns;
    input.intensityTop = 0.0;
    input.intensityRange = 100.0;
    input.updateLevel = 0;
    input.settingsChanged = true;
    input.columnsInvalid = true;
    return input;
}

// What the update thread does with a pass.
void runPass(FreqViewModelSpectrogram& model, FreqViewModelInput& input)
{
    model.update(input, true);
    input.clearPendingChanges();
}

struct Rig
{
    explicit Rig(std::vector<float> samples, const LinLogConverter& axis = makeFreqAxis(false, 0.0, 4000.0, 256),
                 int32_t width = 200, int32_t pixels = 256)
        : source(std::move(samples)), model(&source, &analyzer)
    {
        analyzer.init(kRate, 2048, 2048, FrequencyAnalyzer::Hann, -60.0);
        model.setSettings(makeSettings(axis, width, pixels, 1024), true);
    }
    CountingMemorySource source;
    CountingAnalyzer analyzer;
    FreqViewModelSpectrogram model;
};

// The values of a column of the batch, copied.
std::vector<float> columnValues(const ColumnBatch& batch, int32_t column)
{
    const float* values = batch.columnPointer(column);
    if (!values)
        return {};
    const int32_t height = batch.columnHeight();
    return std::vector<float>(values, values + height);
}

int countColumnsHeld(const ColumnBatch& batch, const FrameRange& columns)
{
    int held = 0;
    for (int32_t c = columns.start; c < columns.end; ++c)
        held += batch.columnPointer(c) != nullptr ? 1 : 0;
    return held;
}

// The reference: a fresh model making one full pass at the same place.
std::vector<std::vector<float>> referenceColumns(const std::vector<float>& samples, const FreqViewModelInput& at,
                                                 const FrameRange& columns)
{
    Rig rig(samples);
    FreqViewModelInput input = at;
    input.updateLevel = 0;
    input.settingsChanged = true;
    input.columnsInvalid = true;
    input.followedSource = nullptr;
    rig.model.update(input, true);
    EXPECT_FALSE(rig.model.publish());
    ColumnBatch& batch = rig.model.getBuffer().front();
    std::vector<std::vector<float>> out;
    for (int32_t c = columns.start; c < columns.end; ++c)
        out.push_back(columnValues(batch, c));
    return out;
}

void expectColumnsMatch(const ColumnBatch& batch, const std::vector<std::vector<float>>& reference,
                        const FrameRange& columns)
{
    for (int32_t c = columns.start; c < columns.end; ++c) {
        const std::vector<float> got = columnValues(batch, c);
        const std::vector<float>& want = reference[static_cast<size_t>(c - columns.start)];
        ASSERT_EQ(got.size(), want.size()) << "column " << c;
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_NEAR(got[k], want[k], 1e-5) << "column " << c << " value " << k;
    }
}

}  // namespace

// Over ten seconds of 440 Hz every column of a full pass peaks at the pixel
// of 440 Hz, whether the columns lie apart, touch or overlap, on a linear
// or a logarithmic axis.
TEST(SpectrogramModel, FullPassPublishesOneColumnPerPixelPeakingAtTheToneFrequency)
{
    struct Case
    {
        const char* name;
        int32_t hop;
        bool logarithmic;
        double low;
        double high;
        int32_t pixels;
    };
    const Case cases[] = {
        {"columns apart, linear", 2205, false, 0.0, 4000.0, 256},
        {"columns touching, linear", 2048, false, 0.0, 22050.0, 512},
        {"columns overlapping, log", 441, true, 50.0, 5000.0, 100},
    };
    const std::vector<float> tone = spectrogramSine(440.0, 10.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinLogConverter axis = makeFreqAxis(c.logarithmic, c.low, c.high, c.pixels);
        Rig rig(tone, axis, 200, c.pixels);
        FreqViewModelInput input = makeInput(200, c.hop, static_cast<int32_t>(tone.size()));
        runPass(rig.model, input);
        EXPECT_EQ(rig.analyzer.columns, 200);
        EXPECT_FALSE(rig.model.publish());

        ColumnBatch& batch = rig.model.getBuffer().front();
        ASSERT_TRUE(batch.holdsData());
        EXPECT_EQ(batch.fullUpdate, 1);
        EXPECT_EQ(batch.visibleColumns, std::make_pair(0, 200));
        EXPECT_EQ(batch.hop, c.hop);
        const std::vector<float>& positions = batch.resampler.getPositions();
        const double tonePixel = axis.frequencyToPosition(440.0);
        ASSERT_EQ(countColumnsHeld(batch, FrameRange(0, 200)), 200);
        // The first column is centred on frame 0 and half silent; its peak
        // still sits at the tone.
        for (int32_t column = 0; column < 200; ++column) {
            const std::vector<float> values = columnValues(batch, column);
            ASSERT_FALSE(values.empty());
            const auto peak = std::max_element(values.begin(), values.end());
            const double pixel = positions[static_cast<size_t>(peak - values.begin())];
            ASSERT_NEAR(pixel, tonePixel, 1.0) << "column " << column;
            ASSERT_GT(*peak, 0.5f) << "column " << column;
        }
    }
}

// Scrolling right by k computes exactly k columns, and they are the same
// columns a full pass at the new place computes; scrolling back fills the
// columns in front of the block already waiting in the writer batch.
TEST(SpectrogramModel, ScrollingComputesOnlyTheExposedColumns)
{
    const std::vector<float> sound = spectrogramChirp(6.0);
    const int32_t total = static_cast<int32_t>(sound.size());
    struct Case
    {
        int32_t hop;
        int32_t step;   // positive: right
    };
    const Case cases[] = {{441, 7}, {441, 1}, {2200, 13}, {441, -9}, {2200, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hop " << c.hop << " step " << c.step);
        Rig rig(sound, makeFreqAxis(false, 0.0, 4000.0, 256), 60);
        FreqViewModelInput input = makeInput(60, c.hop, total, 20);
        runPass(rig.model, input);
        ASSERT_FALSE(rig.model.publish());
        rig.model.getBuffer().front();
        rig.model.getBuffer().consumeFront();

        // Two scrolls in a row, the view taking nothing in between.
        FrameRange exposed;
        for (int pass = 0; pass < 2; ++pass) {
            rig.analyzer.columns = 0;
            input.requestedColumns.shift(c.step);
            input.invalidate(2);
            runPass(rig.model, input);
            EXPECT_EQ(rig.analyzer.columns, std::abs(c.step));
        }
        const int32_t start = input.requestedColumns.start;
        exposed = c.step > 0 ? FrameRange(start + 60 - 2 * c.step, start + 60) : FrameRange(start, start - 2 * c.step);

        ColumnBatch& writer = rig.model.getBuffer().writerBatch();
        EXPECT_EQ(writer.fullUpdate, 0);
        EXPECT_EQ(writer.blockCount, 1) << "the second scroll extends the first one's block";
        EXPECT_EQ(countColumnsHeld(writer, input.requestedColumns), 2 * std::abs(c.step));
        EXPECT_FALSE(rig.model.publish());
        ColumnBatch& batch = rig.model.getBuffer().front();
        expectColumnsMatch(batch, referenceColumns(sound, input, exposed), exposed);
    }
}

// A jump without overlap, a zoom (new hop) and a new frequency axis each
// recompute every visible column.
TEST(SpectrogramModel, JumpZoomAndAxisChangeRecomputeEverything)
{
    const std::vector<float> sound = spectrogramChirp(6.0);
    const int32_t total = static_cast<int32_t>(sound.size());
    enum Change { Jump, Zoom, Axis, ColumnsInvalid };
    const Change changes[] = {Jump, Zoom, Axis, ColumnsInvalid};
    for (Change change : changes) {
        SCOPED_TRACE(static_cast<int>(change));
        Rig rig(sound, makeFreqAxis(false, 0.0, 4000.0, 256), 80);
        FreqViewModelInput input = makeInput(80, 1000, total, 10);
        runPass(rig.model, input);
        rig.model.publish();
        rig.model.getBuffer().front();
        rig.model.getBuffer().consumeFront();
        rig.analyzer.columns = 0;

        switch (change) {
        case Jump:
            input.requestedColumns = FrameRange(150, 230);
            input.invalidate(2);
            break;
        case Zoom:
            input.hopSize = 500;
            input.fileColumns = FrameRange(0, total / 500);
            input.requestedColumns = FrameRange(20, 100);
            input.invalidate(0);
            input.settingsChanged = true;
            break;
        case Axis:
            rig.model.setFrequencyAxis(makeFreqAxis(true, 60.0, 8000.0, 256));
            input.invalidate(4);
            break;
        case ColumnsInvalid:
            input.columnsInvalid = true;
            input.invalidate(3);
            break;
        }
        runPass(rig.model, input);
        EXPECT_EQ(rig.analyzer.columns, 80);
        EXPECT_FALSE(rig.model.publish());
        ColumnBatch& batch = rig.model.getBuffer().front();
        // A jump keeps the ring (nothing overlaps, so nothing turns); the
        // others start the view over.
        EXPECT_EQ(batch.fullUpdate, change == Jump ? 0 : 1);
        ASSERT_EQ(countColumnsHeld(batch, input.requestedColumns), 80);
        if (change == Axis) {
            // The batch places its values on the new axis.
            EXPECT_TRUE(batch.resampler.getAxis().isLogarithmic());
        }
        const FrameRange visible = input.requestedColumns;
        Rig reference(sound,
                      change == Axis ? makeFreqAxis(true, 60.0, 8000.0, 256) : makeFreqAxis(false, 0.0, 4000.0, 256),
                      80);
        FreqViewModelInput fresh = input;
        fresh.updateLevel = 0;
        fresh.settingsChanged = true;
        reference.model.update(fresh, true);
        reference.model.publish();
        ColumnBatch& want = reference.model.getBuffer().front();
        for (int32_t column = visible.start; column < visible.end; ++column)
            ASSERT_EQ(columnValues(batch, column), columnValues(want, column)) << "column " << column;
    }
}

// Columns beyond the end of the sound are not computed; a view narrower
// than the visible columns of a complete pass gets only its own width.
TEST(SpectrogramModel, ColumnsOutsideTheSoundAreLeftOut)
{
    const std::vector<float> sound = spectrogramSine(440.0, 1.0);
    Rig rig(sound, makeFreqAxis(false, 0.0, 4000.0, 256), 100);
    FreqViewModelInput input = makeInput(100, 1000, static_cast<int32_t>(sound.size()), 0);
    ASSERT_EQ(input.fileColumns.end, 44);
    runPass(rig.model, input);
    EXPECT_EQ(rig.analyzer.columns, 44);
    rig.model.publish();
    ColumnBatch& batch = rig.model.getBuffer().front();
    EXPECT_EQ(countColumnsHeld(batch, FrameRange(0, 100)), 44);
    EXPECT_EQ(batch.columnPointer(44), nullptr);
}

// While a recording is followed, the columns that became valid and those a
// scroll exposed make two separate ranges in one pass. With a hop far below
// the window each range carries its own window overhang: their samples need
// more room than one range of all the view's columns; every column must
// still come out as a full pass computes it.
TEST(SpectrogramModel, TwoDirtyRangesWithASmallHopKeepTheirOwnSamples)
{
    const std::vector<float> sound = spectrogramChirp(2.0);
    const int32_t total = static_cast<int32_t>(sound.size());
    const int32_t hop = 16;
    Rig rig(sound, makeFreqAxis(false, 0.0, 4000.0, 256), 200);
    RecordingProgress progress;
    FreqViewModelInput input = makeInput(200, hop, total, 0);
    input.fileColumns = FrameRange(0, 2000);
    input.followedSource = &progress;
    input.pendingFileColumns = FrameRange(0, 150);
    runPass(rig.model, input);
    EXPECT_EQ(rig.analyzer.columns, 200);
    rig.model.publish();
    rig.model.getBuffer().front();
    rig.model.getBuffer().consumeFront();

    rig.analyzer.columns = 0;
    input.requestedColumns = FrameRange(100, 300);
    input.pendingFileColumns = FrameRange(0, 190);
    input.invalidate(3);
    runPass(rig.model, input);
    // [150, 190) became valid, [200, 300) scrolled into view.
    EXPECT_EQ(rig.analyzer.columns, 40 + 100);
    EXPECT_GE(rig.model.getSampleBuffer().size(), size_t((40 + 100) * hop + 2 * (2048 - hop)));
    EXPECT_FALSE(rig.model.publish());
    ColumnBatch& batch = rig.model.getBuffer().front();
    EXPECT_EQ(countColumnsHeld(batch, FrameRange(100, 300)), 140);
    const auto reference = referenceColumns(sound, input, FrameRange(100, 300));
    expectColumnsMatch(batch, {reference.begin() + 50, reference.begin() + 90}, FrameRange(150, 190));
    expectColumnsMatch(batch, {reference.begin() + 100, reference.end()}, FrameRange(200, 300));
}

// The triple buffer: a batch the view has not taken stays ready, the next
// one stays in the writer slot and publish says so; once the view consumed
// the ready batch, the waiting one is handed over with everything it
// gathered.
TEST(SpectrogramModel, UntakenBatchesWaitInTheWriterSlot)
{
    const std::vector<float> sound = spectrogramChirp(4.0);
    Rig rig(sound, makeFreqAxis(false, 0.0, 4000.0, 256), 50);
    FreqViewModelInput input = makeInput(50, 1000, static_cast<int32_t>(sound.size()), 0);
    ColumnTripleBuffer& buffer = rig.model.getBuffer();

    EXPECT_FALSE(buffer.publish()) << "nothing computed, nothing to hand over";
    runPass(rig.model, input);
    EXPECT_FALSE(rig.model.publish());

    for (int step = 0; step < 2; ++step) {
        input.requestedColumns.shift(3);
        input.invalidate(2);
        runPass(rig.model, input);
        EXPECT_TRUE(rig.model.publish()) << "the ready batch was not taken yet";
    }

    ColumnBatch& first = buffer.front();
    EXPECT_EQ(first.fullUpdate, 1);
    EXPECT_EQ(countColumnsHeld(first, FrameRange(0, 50)), 50);
    EXPECT_FALSE(buffer.consumeFront()) << "the second batch is still in the writer slot";
    EXPECT_FALSE(buffer.front().holdsData());

    EXPECT_FALSE(rig.model.publish());
    ColumnBatch& second = buffer.front();
    EXPECT_EQ(second.fullUpdate, 0);
    EXPECT_EQ(second.visibleColumns, std::make_pair(6, 56));
    EXPECT_EQ(countColumnsHeld(second, FrameRange(6, 56)), 6);
    EXPECT_NE(second.columnPointer(50), nullptr);
    EXPECT_NE(second.columnPointer(55), nullptr);
    EXPECT_FALSE(buffer.consumeFront());
    EXPECT_FALSE(buffer.publish());
}

// A full pass with a pitch filter fills one pitch record per column; the
// selection is handed on in columns relative to the first visible one; a
// model told not to compute columns keeps only its bookkeeping.
TEST(SpectrogramModel, PitchRecordsSelectionAndBookkeepingOnlyPasses)
{
    const std::vector<float> tone = spectrogramSine(220.0, 3.0);
    Rig rig(tone, makeFreqAxis(false, 0.0, 4000.0, 256), 40);
    Tessavo::NsdfPitchFilter filter;
    filter.configure(44.0, kRate, 0.85, 0);
    ASSERT_EQ(filter.getWindowSize(), 1024);
    rig.model.setPitchFilter(&filter);
    FreqViewModelInput input = makeInput(40, 2000, static_cast<int32_t>(tone.size()), 5);
    input.selection = FrameRange(2000 * 10, 2000 * 20);
    runPass(rig.model, input);
    rig.model.publish();
    ColumnTripleBuffer& buffer = rig.model.getBuffer();
    ColumnBatch& batch = buffer.front();
    EXPECT_EQ(batch.selectionColumns, std::make_pair(5, 15));
    const std::vector<PitchEstimate>& records = buffer.copyPitchRecords();
    ASSERT_EQ(records.size(), 40u);
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_NEAR(records[i].frequency, 220.0, 0.5) << "column " << i + 5;
    buffer.consumeFront();

    Rig idle(tone, makeFreqAxis(false, 0.0, 4000.0, 256), 40);
    idle.model.setSettings(makeSettings(makeFreqAxis(false, 0.0, 4000.0, 256), 40, 256, 1024), false);
    FreqViewModelInput idleInput = makeInput(40, 2000, static_cast<int32_t>(tone.size()), 0);
    idleInput.selection = FrameRange();
    runPass(idle.model, idleInput);
    EXPECT_EQ(idle.analyzer.columns, 0);
    EXPECT_FALSE(idle.model.publish()) << "the bookkeeping pass is still handed over";
    ColumnBatch& idleBatch = idle.model.getBuffer().front();
    EXPECT_TRUE(idleBatch.holdsData());
    EXPECT_EQ(idleBatch.selectionColumns, std::make_pair(0, 0));
}

// Batch storage: forward extension, prepending into the free columns in
// front, clipping, and a range that overlaps a held block never leaves two
// copies of a column.
TEST(SpectrogramModel, ColumnBatchStorageFollowsScrolling)
{
    ColumnBatch batch;
    FrequencyViewSettings settings;
    settings.columnCapacity = 10;
    settings.fixedCount = 4;
    batch.reinit(settings);
    ASSERT_EQ(batch.columnHeight(), 4);

    auto fill = [&](const FrameRange& r, float base) {
        for (int32_t c = r.start; c < r.end; ++c)
            std::fill_n(batch.columnPointer(c), 4, base + c);
    };
    const int forward = batch.allocate(FrameRange(20, 25), true);
    fill(FrameRange(20, 25), 0.0f);
    EXPECT_EQ(batch.allocate(FrameRange(25, 28), true), forward);
    fill(FrameRange(25, 28), 0.0f);
    EXPECT_EQ(batch.allocate(FrameRange(17, 20), false), forward) << "prepended to the same block";
    fill(FrameRange(17, 20), 0.0f);
    // More than the free room in front: the block moves, its values stay.
    EXPECT_EQ(batch.allocate(FrameRange(2, 17), false), forward);
    fill(FrameRange(2, 17), 0.0f);
    EXPECT_EQ(batch.blockCount, 1);
    for (int32_t c = 2; c < 28; ++c)
        ASSERT_EQ(batch.columnPointer(c)[3], static_cast<float>(c)) << c;

    batch.clipToRange(FrameRange(5, 26));
    EXPECT_EQ(batch.columnPointer(4), nullptr);
    EXPECT_EQ(batch.columnPointer(26), nullptr);
    EXPECT_EQ(batch.columnPointer(5)[0], 5.0f);
    EXPECT_EQ(batch.columnPointer(25)[0], 25.0f);

    // A disjoint range gets a block of its own; one across both ends of the
    // held columns takes them over.
    const int other = batch.allocate(FrameRange(40, 45), true);
    EXPECT_NE(other, forward);
    fill(FrameRange(40, 45), 100.0f);
    batch.allocate(FrameRange(24, 42), true);
    fill(FrameRange(24, 42), 1000.0f);
    for (int32_t c = 24; c < 42; ++c)
        ASSERT_EQ(batch.columnPointer(c)[0], 1000.0f + c) << c;
    EXPECT_EQ(batch.columnPointer(23)[0], 23.0f);
    EXPECT_EQ(batch.columnPointer(43)[0], 143.0f);

    batch.clipToRange(FrameRange(100, 110));
    EXPECT_EQ(countColumnsHeld(batch, FrameRange(0, 200)), 0);
}

// Column c analyses the window centred on frame c x hop: a short burst
// centred on column 30's frame is loudest in column 30, with columns apart,
// overlapping, or several dirty ranges reading their own samples.
TEST(SpectrogramModel, ColumnsAreCentredOnTheirFrames)
{
    for (int32_t hop : {3000, 700}) {
        SCOPED_TRACE(testing::Message() << "hop " << hop);
        std::vector<float> sound(static_cast<size_t>(hop) * 80, 0.0f);
        const int32_t centre = 30 * hop;
        for (int32_t i = -300; i < 300; ++i)
            sound[static_cast<size_t>(centre + i)] =
                static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / kRate) * (1.0 - std::abs(i) / 300.0));
        Rig rig(sound, makeFreqAxis(false, 0.0, 4000.0, 256), 40);
        FreqViewModelInput input = makeInput(40, hop, static_cast<int32_t>(sound.size()), 40);
        runPass(rig.model, input);
        rig.model.publish();
        rig.model.getBuffer().front();
        rig.model.getBuffer().consumeFront();
        // Scroll back so that columns 10..39 come from incremental passes.
        input.requestedColumns = FrameRange(20, 60);
        input.invalidate(2);
        runPass(rig.model, input);
        input.requestedColumns = FrameRange(10, 50);
        input.invalidate(2);
        runPass(rig.model, input);
        rig.model.publish();
        ColumnBatch& batch = rig.model.getBuffer().front();
        auto loudness = [&](int32_t column) {
            const std::vector<float> values = columnValues(batch, column);
            return values.empty() ? -1e9 : *std::max_element(values.begin(), values.end());
        };
        for (int32_t other : {28, 29, 31, 32}) {
            ASSERT_NE(batch.columnPointer(other), nullptr);
            EXPECT_GT(loudness(30), loudness(other)) << "column " << other;
        }
    }
}

// A pass reads and transforms its columns chunk by chunk through one reused
// sample buffer. Every column, and every pitch record, must come out bit for
// bit as the analyser and the filter give it on that column's own frames
// read in one piece: in a full pass over several chunks and after a scroll
// whose exposed columns cross a chunk border, with columns overlapping,
// apart, and a hop that leaves a remainder at every chunk's end.
TEST(SpectrogramModel, ChunkedPassesMatchColumnsComputedOneByOne)
{
    const std::vector<float> sound = spectrogramChirp(10.0);
    const int32_t total = static_cast<int32_t>(sound.size());
    const LinLogConverter axis = makeFreqAxis(true, 60.0, 8000.0, 200);
    constexpr int32_t window = 2048;
    for (int32_t hop : {441, 3000, 100}) {
        SCOPED_TRACE(testing::Message() << "hop " << hop);
        // The chunk size at this window and hop, from a first pass.
        int32_t chunk = 0;
        {
            Rig probe(sound, axis, 10, 200);
            FreqViewModelInput input = makeInput(10, hop, total, 0);
            runPass(probe.model, input);
            chunk = probe.model.getChunkColumns();
        }
        ASSERT_GT(chunk, 1);
        const int32_t width = chunk + chunk / 2 + 3;
        const int32_t scroll = chunk + 5;
        ASSERT_LT(scroll, width) << "a scroll, not a jump";
        ASSERT_LE(int64_t(width + scroll) * hop + window, total);

        Rig rig(sound, axis, width, 200);
        Tessavo::NsdfPitchFilter filter;
        filter.configure(44.0, kRate, 0.85, 0);
        rig.model.setPitchFilter(&filter);

        // The reference: one column at a time on its own frames.
        FrequencyAnalyzer analyzer;
        analyzer.init(kRate, window, window, FrequencyAnalyzer::Hann, -60.0);
        analyzer.setIntensityRange(0.0, 100.0);
        FrequencyAxisResampler resampler;
        resampler.setup(200, window / 2, kRate, axis);
        Tessavo::NsdfPitchFilter referenceFilter;
        referenceFilter.configure(44.0, kRate, 0.85, 0);
        const int32_t pitchWindow = referenceFilter.getWindowSize();
        auto framesAt = [&](int64_t start, int32_t count) {
            std::vector<float> out(static_cast<size_t>(count), 0.0f);
            for (int32_t i = 0; i < count; ++i)
                if (start + i >= 0 && start + i < total)
                    out[static_cast<size_t>(i)] = sound[static_cast<size_t>(start + i)];
            return out;
        };
        auto expectExact = [&](ColumnTripleBuffer& buffer, const FrameRange& visible, const FrameRange& computed) {
            ColumnBatch& batch = buffer.front();
            ASSERT_EQ(countColumnsHeld(batch, computed), computed.length());
            std::vector<float> want(static_cast<size_t>(batch.columnHeight()) + 4);
            for (int32_t c = computed.start; c < computed.end; ++c) {
                const std::vector<float> samples = framesAt(int64_t(c) * hop - window / 2, window);
                analyzer.analyzeRange(samples.data(), want.data(), resampler);
                const std::vector<float> got = columnValues(batch, c);
                ASSERT_EQ(got, std::vector<float>(want.begin(), want.begin() + batch.columnHeight())) << "column " << c;
            }
            const std::vector<PitchEstimate>& records = buffer.copyPitchRecords();
            ASSERT_EQ(records.size(), static_cast<size_t>(visible.length()));
            for (int32_t c = computed.start; c < computed.end; ++c) {
                const std::vector<float> samples = framesAt(int64_t(c) * hop - pitchWindow / 2, pitchWindow);
                PitchEstimate expected;
                referenceFilter.estimate(samples.data(), expected);
                const PitchEstimate& got = records[static_cast<size_t>(c - visible.start)];
                ASSERT_EQ(got.frequency, expected.frequency) << "column " << c;
                ASSERT_EQ(got.peakIndex, expected.peakIndex) << "column " << c;
                ASSERT_EQ(got.volumeDb, expected.volumeDb) << "column " << c;
                ASSERT_EQ(got.clarity, expected.clarity) << "column " << c;
            }
        };

        FreqViewModelInput input = makeInput(width, hop, total, 0);
        runPass(rig.model, input);
        ASSERT_FALSE(rig.model.publish());
        {
            SCOPED_TRACE("full pass");
            expectExact(rig.model.getBuffer(), input.requestedColumns, input.requestedColumns);
        }
        rig.model.getBuffer().consumeFront();

        rig.analyzer.columns = 0;
        input.requestedColumns.shift(scroll);
        input.invalidate(2);
        runPass(rig.model, input);
        EXPECT_EQ(rig.analyzer.columns, scroll);
        ASSERT_FALSE(rig.model.publish());
        {
            SCOPED_TRACE("scroll");
            expectExact(rig.model.getBuffer(), input.requestedColumns,
                        FrameRange(input.requestedColumns.end - scroll, input.requestedColumns.end));
        }
    }
}

namespace {

// The analyser of a spectrogram set up from the analyser options as a file
// session does it: the options' transform size, their window length for the
// rate, their window function, self-calibration, their colour-map range.
struct DefaultOptionsSpectrogram
{
    DefaultOptionsSpectrogram(std::vector<float> samples, const LinLogConverter& axis, int32_t width, int32_t pixels)
        : source(std::move(samples)), model(&source, &analyzer)
    {
        window = options.getEffectiveWindowSize(kRate);
        analyzer.init(kRate, options.numPointsPerTransform, window, options.windowFunction2, 0.0);
        analyzer.setIntensityRange(options.colorMapTop, options.colorMapRange);
        model.setSettings(makeSettings(axis, width, pixels, options.numPointsPerTransform / 2), true);
        input = makeInput(width, 441, static_cast<int32_t>(source.samples.size()));
        input.windowSize = window;
        input.binCount = options.numPointsPerTransform / 2;
        input.intensityTop = options.colorMapTop;
        input.intensityRange = options.colorMapRange;
        runPass(model, input);
        EXPECT_FALSE(model.publish());
    }

    // The level in dB that a column shows at the pixel of hz: the colour-map
    // position turned back into the level it stands for.
    double levelAt(int32_t column, double hz, const LinLogConverter& axis)
    {
        ColumnBatch& batch = model.getBuffer().front();
        const std::vector<float> values = columnValues(batch, column);
        const std::vector<float>& positions = batch.resampler.getPositions();
        const double wanted = axis.frequencyToPosition(hz);
        size_t nearest = 0;
        for (size_t i = 0; i < std::min(values.size(), positions.size()); ++i)
            if (std::fabs(positions[i] - wanted) < std::fabs(positions[nearest] - wanted))
                nearest = i;
        const double bottom = options.colorMapTop - options.colorMapRange;
        return bottom + values.at(nearest) * options.colorMapRange;
    }

    // The loudest level within a pixel of hz: a harmonic may fall between
    // two pixels.
    double peakLevelNear(int32_t column, double hz, const LinLogConverter& axis)
    {
        const double pixel = axis.frequencyToPosition(hz);
        double loudest = -1e9;
        for (double offset : {-1.0, 0.0, 1.0})
            loudest = std::max(loudest, levelAt(column, axis.positionToFrequency(pixel + offset), axis));
        return loudest;
    }

    Options::AnalyzerData options;
    CountingMemorySource source;
    FrequencyAnalyzer analyzer;
    FreqViewModelSpectrogram model;
    FreqViewModelInput input;
    int32_t window = 0;
};

// A sawtooth as a tone generator makes it (not band-limited): amplitude a,
// so harmonic k has amplitude 2a / (pi k).
std::vector<float> defaultViewSawtooth(double hz, double amplitude, double seconds)
{
    const int32_t n = static_cast<int32_t>(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double phase = std::fmod(hz * i / kRate, 1.0);
        out[static_cast<size_t>(i)] = static_cast<float>(amplitude * (2.0 * phase - 1.0));
    }
    return out;
}

std::vector<float> defaultViewSine(double hz, double amplitude, double seconds)
{
    const int32_t n = static_cast<int32_t>(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / kRate));
    return out;
}

// The frequency axes of a default view, on a pane 400 pixels high: the
// axis's own default (logarithmic from 16 Hz to 4186 Hz) and the two
// shipped layouts (logarithmic from 55 Hz, linear up to 5000 Hz).
struct DefaultViewAxis
{
    const char* name;
    LinLogConverter axis;
};

std::vector<DefaultViewAxis> defaultViewAxes()
{
    return {{"logarithmic from 16 Hz", makeFreqAxis(true, 16.0, 4186.0, 400)},
            {"logarithmic from 55 Hz", makeFreqAxis(true, 55.0, 4186.0, 400)},
            {"linear", makeFreqAxis(false, 0.0, 5000.0, 400)}};
}

}  // namespace

// With the default analyser options a voice-like sound shows its harmonics:
// in a column inside the sound, each of the first harmonics stands well
// above the level half-way to the next one, also for harmonics only 100 Hz
// apart up to 1.5 kHz. A transform too short for the spacing (1024 points
// at 44.1 kHz) smears them into one band and fails here.
TEST(SpectrogramModel, DefaultOptionsResolveTheHarmonicsOfALowVoice)
{
    struct Case
    {
        double fundamental;
        int harmonics;
    };
    const Case cases[] = {{130.0, 10}, {100.0, 14}};
    for (const Case& c : cases) {
        for (const DefaultViewAxis& view : defaultViewAxes()) {
            SCOPED_TRACE(testing::Message() << c.fundamental << " Hz, " << view.name);
            DefaultOptionsSpectrogram rig(defaultViewSawtooth(c.fundamental, 0.5, 1.0), view.axis, 60, 400);
            constexpr int32_t column = 50;  // centred on frame 22050, inside the sound
            for (int k = 1; k <= c.harmonics; ++k) {
                SCOPED_TRACE(testing::Message() << "harmonic " << k);
                const double harmonic = rig.peakLevelNear(column, k * c.fundamental, view.axis);
                const double between = rig.levelAt(column, (k + 0.5) * c.fundamental, view.axis);
                EXPECT_GE(harmonic - between, 15.0) << harmonic << " dB against " << between << " dB";
                if (k == 1) {
                    const double below = rig.levelAt(column, 0.5 * c.fundamental, view.axis);
                    EXPECT_GE(harmonic - below, 15.0) << "below the pitch: " << below << " dB";
                }
            }
        }
    }
}

// The colour map shows levels in dB of full scale: a sine of level L sits at
// (L - (top - range)) / range of the map with the default top and range, so
// a full-scale sine reaches 20 dB above the default top.
TEST(SpectrogramModel, DefaultOptionsShowASineAtItsLevelInDecibelsOfFullScale)
{
    struct Case
    {
        double levelDb;
        double hz;
    };
    const Case cases[] = {{-40.0, 440.0}, {-40.0, 1234.5}, {0.0, 440.0}, {0.0, 2999.0}, {-20.0, 187.3}};
    for (const Case& c : cases) {
        for (const DefaultViewAxis& view : defaultViewAxes()) {
            SCOPED_TRACE(testing::Message() << c.levelDb << " dBFS at " << c.hz << " Hz, " << view.name);
            const double amplitude = std::pow(10.0, c.levelDb / 20.0);
            DefaultOptionsSpectrogram rig(defaultViewSine(c.hz, amplitude, 1.0), view.axis, 60, 400);
            const double top = rig.options.colorMapTop;
            const double range = rig.options.colorMapRange;
            ColumnBatch& batch = rig.model.getBuffer().front();
            const std::vector<float> values = columnValues(batch, 50);
            ASSERT_FALSE(values.empty());
            const double peak = *std::max_element(values.begin(), values.end());
            EXPECT_NEAR(peak, (c.levelDb - (top - range)) / range, 3.0 / range);
            EXPECT_NEAR(rig.peakLevelNear(50, c.hz, view.axis), c.levelDb, 3.0);
        }
    }
}
